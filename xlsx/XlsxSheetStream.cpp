#include "xlsx/XlsxSheetStream.h"

#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSheetScan.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxXml.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using EditMap = std::map<std::int64_t, XlsxEditedCell>;

// What an open element means to the patch.
enum class Role { Other, Worksheet, SheetPr, Dimension, SheetData, Row, Cell, EditedCell, SharedFormula };

struct Frame {
    std::string name;
    Role role = Role::Other;
    const char* start = nullptr;  // its '<'
    const char* attrsEnd = nullptr;  // just past its last attribute
};

// Attributes of one start tag the patch reads: the first of each name, raw.
struct TagAttributes {
    std::string_view r, s, t, ref;
    bool haveR = false, haveS = false, haveT = false, haveRef = false;
    const char* refStart = nullptr;
};

bool IsBlankUnit(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r';
}

// Every reference in a run is one the document parser decodes as the reader does.
bool ReferencesValid(std::string_view raw)
{
    const char* p = raw.data();
    const char* const end = p + raw.size();
    std::string scratch;
    while (p < end) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
        if (!amp)
            return true;
        p = amp + 1;
        scratch.clear();
        if (!DecodeXlsxXmlReference(p, end, scratch))
            return false;
    }
    return true;
}

// A row number exactly as the document patch writes it: decimal, no leading zero, on the sheet.
bool ReadRowNumber(std::string_view raw, std::int32_t& row)
{
    if (raw.empty() || raw.size() > 7 || raw[0] == '0')
        return false;
    std::int32_t n = 0;
    for (const char ch : raw) {
        if (ch < '0' || ch > '9')
            return false;
        n = n * 10 + (ch - '0');
    }
    if (n > kXlsxMaxRows)
        return false;
    row = n - 1;
    return true;
}

// A cell reference exactly as the document patch writes it for a cell of the row whose number
// reads `rowText`: capital letters of a column on the sheet, then that number.
bool ReadCellColumn(std::string_view raw, std::string_view rowText, std::int32_t& column)
{
    size_t i = 0;
    std::int32_t col = 0;
    while (i < raw.size() && i < 3 && raw[i] >= 'A' && raw[i] <= 'Z')
        col = col * 26 + (raw[i++] - 'A' + 1);
    if (i == 0 || col > kXlsxMaxColumns || raw.substr(i) != rowText)
        return false;
    column = col - 1;
    return true;
}

void AppendEscaped(std::string& out, char ch)
{
    switch (ch) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '\r': out += "&#13;"; break;  // a raw CR would read back as a line feed
    default: out += ch;
    }
}

// A streamed part passes through a window of this size; every token (tag, text run, comment)
// up to the look-ahead lies whole in it, a longer one leaves the part to the document patch.
constexpr std::size_t kWindowBytes = 1 << 20;
constexpr std::ptrdiff_t kLookahead = 128 << 10;

// FormatCellReference without a string of its own: this runs once for every edited cell.
void AppendCellReference(std::string& out, std::int32_t row, std::int32_t column)
{
    char letters[4];
    int n = 0;
    for (std::int64_t c = column;; c = c / 26 - 1) {
        letters[n++] = static_cast<char>('A' + c % 26);
        if (c < 26)
            break;
    }
    while (n > 0)
        out += letters[--n];
    char digits[16];
    const auto res = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(row) + 1);
    out.append(digits, res.ptr);
}

// A cell text as the document patch writes it (EscapeCellText, then the XML escapes); plain
// ASCII without escapes, the usual text, goes straight in.
void AppendCellText(std::string& out, const QString& text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 0x80 || u == '_' || (u < 0x20 && u != '\t' && u != '\n' && u != '\r')) {
            for (const char c : WideToUtf8(EscapeCellText(text)))
                AppendEscaped(out, c);
            return;
        }
    }
    for (const QChar ch : text)
        AppendEscaped(out, static_cast<char>(ch.unicode()));
}

class SheetPatcher {
public:
    // The whole text in memory.
    SheetPatcher(std::string_view xml, const EditMap& edits, std::string& out)
        : p_(xml.data()),
          end_(xml.data() + xml.size()),
          copyFrom_(xml.data()),
          edits_(edits),
          next_(edits.begin()),
          out_(out),
          atEnd_(true)
    {}

    // The text inflated piece by piece.
    SheetPatcher(XlsxPartStream& stream, const EditMap& edits, std::string& out)
        : edits_(edits), next_(edits.begin()), out_(out), stream_(&stream), window_(new char[kWindowBytes])
    {
        p_ = end_ = copyFrom_ = window_.get();
    }

    enum class Step { More, Done, Failed };

    // Checks the start of the text; false leaves the sheet to the document patch.
    bool Begin()
    {
        if (!Refill())
            return false;
        return SkipXlsxXmlTextStart(p_, end_);
    }

    // Takes one token on; the output grows as it goes (see Pending/Consume).
    Step Next()
    {
        if (!Refill())
            return Step::Failed;
        if (p_ >= end_)
            return Finish();
        if (stack_.empty()) {
            switch (NextXlsxXmlProlog(p_, end_, sawRoot_)) {
            case XlsxXmlProlog::End: return Finish();
            case XlsxXmlProlog::Skipped: return Step::More;
            case XlsxXmlProlog::Malformed: return Step::Failed;
            case XlsxXmlProlog::Root: break;
            }
            sawRoot_ = true;
            return StartTag() ? Step::More : Step::Failed;
        }
        if (*p_ != '<') {
            const char* lt = static_cast<const char*>(std::memchr(p_, '<', static_cast<size_t>(end_ - p_)));
            if (!lt || !Text(std::string_view(p_, static_cast<size_t>(lt - p_))))
                return Step::Failed;
            p_ = lt;
            return Step::More;
        }
        bool ok = true;
        switch (ClassifyXlsxXmlMarkup(p_, end_)) {
        case XlsxXmlMarkup::EndTag: ok = EndTag(); break;
        case XlsxXmlMarkup::CData: {
            const char* close = FindXlsxXml(p_ + 9, end_, "]]>");
            ok = close && stack_.back().role != Role::SharedFormula;
            if (ok)
                p_ = close + 3;
            break;
        }
        case XlsxXmlMarkup::Skipped: ok = SkipMarkup(); break;
        case XlsxXmlMarkup::Refused: ok = false; break;
        case XlsxXmlMarkup::StartTag: ok = StartTag(); break;
        }
        return ok ? Step::More : Step::Failed;
    }

    // The whole patched text into the output, the dimension in place.
    bool Run()
    {
        if (!Begin())
            return false;
        for (;;) {
            const Step step = Next();
            if (step == Step::Failed)
                return false;
            if (step == Step::Done)
                break;
        }
        out_.replace(static_cast<size_t>(splice.at - handed_), splice.remove, splice.insert);
        return true;
    }

    // Output not yet consumed, and dropping it once it has been passed on: a patch that is
    // not held whole takes its output this way after every step.
    std::string_view Pending() const { return out_; }
    std::uint64_t PendingOffset() const { return handed_; }
    void Consume()
    {
        handed_ += out_.size();
        out_.clear();
    }

    bool formulaDropped = false;
    // The dimension as it must stand, known once Next gave Done.
    XlsxDimensionSplice splice;

private:
    // Every edit must have found its place inside the sheet's rows.
    Step Finish()
    {
        if (!sawRoot_ || !stack_.empty() || !sawSheetData_ || next_ != edits_.end())
            return Step::Failed;
        Flush(end_);
        splice = DimensionSplice();
        return Step::Done;
    }

    // Bytes of output so far, consumed or not.
    std::uint64_t Written() const { return handed_ + out_.size(); }

    // Moves the unread text to the front of the window and inflates more behind it.
    bool Refill()
    {
        if (atEnd_ || end_ - p_ >= kLookahead)
            return true;
        if (!insideEditedCell_)  // an edited cell's old content is dropped, not copied
            Flush(p_);
        const size_t unread = static_cast<size_t>(end_ - p_);
        std::memmove(window_.get(), p_, unread);
        char* filled = window_.get() + unread;
        char* const limit = window_.get() + kWindowBytes;
        while (!atEnd_ && filled < limit) {
            const std::int64_t n = ReadXlsxPartStream(*stream_, filled, static_cast<size_t>(limit - filled));
            if (n < 0)
                return false;
            atEnd_ = n == 0;
            filled += n;
        }
        p_ = copyFrom_ = window_.get();
        end_ = filled;
        return true;
    }

    // Comments and processing instructions pass through (inside an edited cell they go with it).
    bool SkipMarkup()
    {
        p_ = SkipXlsxXmlMarkup(p_, end_);
        return p_ != nullptr;
    }

    bool Text(std::string_view raw)
    {
        // A follower of a shared formula has no text of its own; anything else is left to the
        // document patch.
        if (stack_.back().role == Role::SharedFormula)
            return false;
        return ReferencesValid(raw);
    }

    // Copies the input up to `to` into the output.
    void Flush(const char* to)
    {
        out_.append(copyFrom_, static_cast<size_t>(to - copyFrom_));
        copyFrom_ = to;
    }

    Role RoleOf(std::string_view name)
    {
        const size_t colon = name.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view local = name.substr(colon + 1);
            prefixedMeaningful_ = IsXlsxMeaningfulLocalName(local) || local == "f" || local == "dimension"
                                  || local == "sheetPr";
            return Role::Other;
        }
        if (stack_.empty())
            return name == "worksheet" ? Role::Worksheet : Role::Other;
        Frame& parent = stack_.back();
        switch (parent.role) {
        case Role::Worksheet:
            if (name == "sheetPr")
                return Role::SheetPr;
            if (name == "dimension" && !sawDimension_) {
                sawDimension_ = true;
                return Role::Dimension;
            }
            if (name == "sheetData") {
                secondSheetData_ = sawSheetData_;
                sawSheetData_ = true;
                return Role::SheetData;
            }
            return Role::Other;
        case Role::SheetData: return name == "row" ? Role::Row : Role::Other;
        case Role::Row: return name == "c" ? Role::Cell : Role::Other;
        case Role::EditedCell:
            if (name == "f" && !sawFormula_) {
                sawFormula_ = true;
                formulaDropped = true;
                return Role::SharedFormula;  // told apart from a plain formula once its "t" is read
            }
            return Role::Other;
        default: return Role::Other;
        }
    }

    bool StartTag()
    {
        Frame frame;
        frame.start = p_;
        ++p_;
        const char* nameStart = p_;
        p_ = XlsxXmlNameEnd(p_, end_);
        if (!p_ || p_ >= end_ || (!IsXlsxXmlSpace(*p_) && *p_ != '/' && *p_ != '>'))
            return false;
        frame.name.assign(nameStart, static_cast<size_t>(p_ - nameStart));
        if (!stack_.empty() && stack_.back().role == Role::SharedFormula)
            return false;
        frame.attrsEnd = p_;
        TagAttributes attrs;
        bool selfClosing = false;
        if (!ReadXlsxXmlAttributes(p_, end_, selfClosing,
                                   [&](std::string_view attrName, std::string_view value) {
                                       if (!ReferencesValid(value))
                                           return false;
                                       frame.attrsEnd = p_;
                                       Keep(attrs, attrName, value);
                                       return true;
                                   }))
            return false;
        if (stack_.size() >= static_cast<size_t>(kXlsxMaxXmlDepth))
            return false;
        prefixedMeaningful_ = false;
        frame.role = RoleOf(frame.name);
        if (prefixedMeaningful_ || (stack_.empty() && frame.role != Role::Worksheet))
            return false;
        stack_.push_back(std::move(frame));
        if (!Opened(stack_.back(), attrs, selfClosing))
            return false;
        if (selfClosing)
            return Close(nullptr, p_);
        return true;
    }

    static void Keep(TagAttributes& attrs, std::string_view name, std::string_view value)
    {
        if (name == "r" && !attrs.haveR) {
            attrs.r = value;
            attrs.haveR = true;
        } else if (name == "s" && !attrs.haveS) {
            attrs.s = value;
            attrs.haveS = true;
        } else if (name == "t" && !attrs.haveT) {
            attrs.t = value;
            attrs.haveT = true;
        } else if (name == "ref" && !attrs.haveRef) {
            attrs.ref = value;
            attrs.refStart = value.data();
            attrs.haveRef = true;
        }
    }

    bool Opened(Frame& frame, const TagAttributes& attrs, bool selfClosing)
    {
        switch (frame.role) {
        case Role::Worksheet:
            if (selfClosing)
                return false;
            Flush(p_);
            worksheetContent_ = Written();
            return true;
        case Role::Dimension:
            if (attrs.haveRef) {
                Flush(attrs.refStart);
                dimensionRef_ = attrs.ref;
            } else {
                Flush(frame.attrsEnd);
            }
            dimensionHasRef_ = attrs.haveRef;
            dimensionAt_ = Written();
            return true;
        case Role::SheetData: return !secondSheetData_;
        case Role::Row: {
            std::int32_t row = 0;
            if (!attrs.haveR || !ReadRowNumber(attrs.r, row) || row <= lastRow_)
                return false;
            lastRow_ = row;
            rowText_ = attrs.r;
            lastColumn_ = -1;
            if (next_ != edits_.end() && CellKeyRow(next_->first) < row) {
                Flush(frame.start);
                WriteRowsBefore(row);
            }
            return true;
        }
        case Role::Cell: {
            std::int32_t column = 0;
            if (!attrs.haveR || !ReadCellColumn(attrs.r, rowText_, column) || column <= lastColumn_)
                return false;
            lastColumn_ = column;
            Include(lastRow_, column);
            if (next_ == edits_.end() || CellKeyRow(next_->first) != lastRow_
                || CellKeyColumn(next_->first) > column) {
                return true;
            }
            Flush(frame.start);
            WriteCellsBefore(lastRow_, column);
            if (next_ == edits_.end() || next_->first != MakeCellKey(lastRow_, column))
                return true;
            // The style stays, as the document patch keeps it; the rest of the cell goes.
            const std::string_view style = attrs.haveS ? attrs.s : std::string_view();
            if (style.find_first_of("\"&\t\n\r") != std::string_view::npos)
                return false;
            WriteCell(lastRow_, column, next_->second, style);
            ++next_;
            frame.role = Role::EditedCell;
            sawFormula_ = false;
            insideEditedCell_ = !selfClosing;
            return true;
        }
        case Role::SharedFormula:
            if (!(attrs.haveT && attrs.t == "shared"))
                frame.role = Role::Other;
            return true;
        default: return true;
        }
    }

    bool EndTag()
    {
        const char* closeStart = p_;
        std::string_view name;
        if (!ReadXlsxXmlEndTag(p_, end_, name) || stack_.empty() || stack_.back().name != name)
            return false;
        return Close(closeStart, p_);
    }

    // `closeStart` is the end tag's '<', null for a self-closing element; `closeEnd` is past it.
    bool Close(const char* closeStart, const char* closeEnd)
    {
        const Frame frame = stack_.back();
        stack_.pop_back();
        switch (frame.role) {
        case Role::SheetPr:
            Flush(closeEnd);
            afterSheetPr_ = Written();
            break;
        case Role::SheetData: CloseWithRemaining(frame, closeStart, closeEnd, INT_MAX, "</sheetData>"); break;
        case Role::Row: CloseWithRemaining(frame, closeStart, closeEnd, lastRow_, "</row>"); break;
        case Role::EditedCell:
            copyFrom_ = closeEnd;
            insideEditedCell_ = false;
            break;
        default: break;
        }
        return true;
    }

    // Edits still waiting at the end of sheetData (every one) or of a row (that row's) go in
    // before its end tag; a self-closing element is opened for them.
    void CloseWithRemaining(const Frame& frame, const char* closeStart, const char* closeEnd,
                            std::int32_t row, const char* endTag)
    {
        const bool waiting = next_ != edits_.end() && (row == INT_MAX || CellKeyRow(next_->first) == row);
        if (!waiting)
            return;
        if (closeStart) {
            Flush(closeStart);
        } else {
            Flush(frame.attrsEnd);
            out_ += '>';
        }
        if (row == INT_MAX)
            WriteRowsBefore(INT_MAX);
        else
            WriteCellsBefore(row, INT_MAX);
        if (!closeStart) {
            out_ += endTag;
            copyFrom_ = closeEnd;
        }
    }

    void WriteRowsBefore(std::int32_t row)
    {
        while (next_ != edits_.end() && CellKeyRow(next_->first) < row) {
            const std::int32_t r = CellKeyRow(next_->first);
            out_ += "<row r=\"";
            out_ += std::to_string(static_cast<std::int64_t>(r) + 1);
            out_ += "\">";
            WriteCellsBefore(r, INT_MAX);
            out_ += "</row>";
        }
    }

    void WriteCellsBefore(std::int32_t row, std::int32_t column)
    {
        while (next_ != edits_.end() && CellKeyRow(next_->first) == row
               && CellKeyColumn(next_->first) < column) {
            WriteCell(row, CellKeyColumn(next_->first), next_->second, std::string_view());
            ++next_;
        }
    }

    // The cell as the document patch writes it.
    void WriteCell(std::int32_t row, std::int32_t column, const XlsxEditedCell& cell, std::string_view style)
    {
        Include(row, column);
        out_ += "<c r=\"";
        AppendCellReference(out_, row, column);
        out_ += '"';
        if (!style.empty()) {
            out_ += " s=\"";
            out_ += style;
            out_ += '"';
        }
        switch (cell.kind) {
        case XlsxCellKind::Text:
            out_ += " t=\"inlineStr\"><is><t";
            if (!cell.text.isEmpty() && (IsBlankUnit(cell.text.front()) || IsBlankUnit(cell.text.back())))
                out_ += " xml:space=\"preserve\"";
            out_ += '>';
            AppendCellText(out_, cell.text);
            out_ += "</t></is></c>";
            break;
        case XlsxCellKind::Number:
            if (std::isfinite(cell.number)) {
                char number[64];
                out_ += "><v>";
                out_.append(number, FormatNumberText(cell.number, number, sizeof number));
                out_ += "</v></c>";
            } else {
                out_ += " t=\"e\"><v>#NUM!</v></c>";
            }
            break;
        case XlsxCellKind::Boolean:
            out_ += cell.boolValue ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
            break;
        case XlsxCellKind::Empty: break;  // refused before the stream starts
        }
    }

    void Include(std::int32_t row, std::int32_t column)
    {
        minRow_ = std::min(minRow_, row);
        maxRow_ = std::max(maxRow_, row);
        minColumn_ = std::min(minColumn_, column);
        maxColumn_ = std::max(maxColumn_, column);
    }

    // The dimension spans every cell, as the document patch recomputes it when it writes.
    XlsxDimensionSplice DimensionSplice() const
    {
        const std::string ref = minRow_ == INT_MAX
                                    ? std::string("A1")
                                    : FormatRangeReference(minRow_, maxRow_, minColumn_, maxColumn_);
        XlsxDimensionSplice result;
        if (!sawDimension_) {
            result.at = afterSheetPr_ != kNowhere ? afterSheetPr_ : worksheetContent_;
            result.insert = "<dimension ref=\"" + ref + "\"/>";
        } else if (!dimensionHasRef_) {
            result.at = dimensionAt_;
            result.insert = " ref=\"" + ref + "\"";
        } else if (dimensionRef_ != ref) {
            result.at = dimensionAt_;
            result.remove = dimensionRef_.size();
            result.insert = ref;
        } else {
            result.at = 0;  // nothing to change
        }
        return result;
    }

    static constexpr std::uint64_t kNowhere = UINT64_MAX;

    const char* p_ = nullptr;
    const char* end_ = nullptr;
    const char* copyFrom_ = nullptr;
    const EditMap& edits_;
    EditMap::const_iterator next_;
    std::string& out_;
    XlsxPartStream* stream_ = nullptr;
    // Left unset: a part smaller than the window touches only the pages it fills.
    std::unique_ptr<char[]> window_;
    bool atEnd_ = false;  // nothing more to inflate
    bool insideEditedCell_ = false;
    std::vector<Frame> stack_;
    bool prefixedMeaningful_ = false;

    bool sawSheetData_ = false;
    bool secondSheetData_ = false;
    bool sawDimension_ = false;
    bool dimensionHasRef_ = false;
    std::string dimensionRef_;
    // Output offsets, counted from the start of the patched text.
    std::uint64_t dimensionAt_ = 0;
    std::uint64_t worksheetContent_ = 0;
    std::uint64_t afterSheetPr_ = kNowhere;
    std::uint64_t handed_ = 0;  // output consumed so far
    bool sawRoot_ = false;

    std::int32_t lastRow_ = -1;
    std::string rowText_;
    std::int32_t lastColumn_ = -1;
    bool sawFormula_ = false;

    std::int32_t minRow_ = INT_MAX, maxRow_ = INT_MIN, minColumn_ = INT_MAX, maxColumn_ = INT_MIN;
};

}  // namespace

namespace {

bool EditsStreamable(const EditMap& edits)
{
    for (const auto& [key, cell] : edits) {
        // Clearing a cell also touches merges and styles: the document patch does that.
        if (cell.kind == XlsxCellKind::Empty || CellKeyRow(key) < 0 || CellKeyColumn(key) < 0)
            return false;
    }
    return true;
}

size_t EditsBytes(const EditMap& edits)
{
    return edits.size() * 48 + 64;
}

}  // namespace

XlsxStreamPatch StreamSheetCellEdits(std::string_view xml, const EditMap& edits, std::string& out,
                                     bool& formulaDropped)
{
    if (!EditsStreamable(edits))
        return XlsxStreamPatch::Unsuitable;
    out.reserve(out.size() + xml.size() + EditsBytes(edits));
    SheetPatcher patcher(xml, edits, out);
    if (!patcher.Run())
        return XlsxStreamPatch::Unsuitable;
    formulaDropped = patcher.formulaDropped;
    return XlsxStreamPatch::Patched;
}

namespace {

// The patched text made again while the archive deflates it: the same patch over the same
// source bytes, the dimension put in as the measuring pass found it.
class PatchedSheetProducer : public XlsxEntryProducer {
public:
    PatchedSheetProducer(std::shared_ptr<const EditMap> edits, XlsxDimensionSplice splice)
        : edits_(std::move(edits)), splice_(std::move(splice)), patcher_(stream_, *edits_, out_)
    {
        spliced_ = splice_.remove == 0 && splice_.insert.empty();
    }

    bool Start(XlsxZipReader& reader, const std::string& part)
    {
        QString error;
        return OpenXlsxPartStream(reader, part, stream_, error) && patcher_.Begin();
    }

    std::int64_t Read(char* data, std::size_t size) override
    {
        while (ready_.size() == taken_ && !done_) {
            ready_.clear();
            taken_ = 0;
            const SheetPatcher::Step step = patcher_.Next();
            if (step == SheetPatcher::Step::Failed)
                return -1;
            const std::uint64_t offset = patcher_.PendingOffset();
            Emit(patcher_.Pending(), offset);
            patcher_.Consume();
            if (step == SheetPatcher::Step::Done) {
                done_ = true;
                // The same bytes patched twice must come out the same.
                if (!spliced_ || skip_ != 0 || patcher_.splice.at != splice_.at
                    || patcher_.splice.remove != splice_.remove || patcher_.splice.insert != splice_.insert)
                    return -1;
            }
        }
        const std::size_t n = std::min(size, ready_.size() - taken_);
        std::memcpy(data, ready_.data() + taken_, n);
        taken_ += n;
        return static_cast<std::int64_t>(n);
    }

private:
    // Moves output at `offset` on, with the dimension's bytes replaced.
    void Emit(std::string_view chunk, std::uint64_t offset)
    {
        std::size_t i = 0;
        while (i < chunk.size()) {
            if (!spliced_ && offset + i == splice_.at) {
                ready_ += splice_.insert;
                skip_ = splice_.remove;
                spliced_ = true;
            }
            if (skip_ > 0) {
                const std::size_t k = std::min(skip_, chunk.size() - i);
                i += k;
                skip_ -= k;
                continue;
            }
            std::size_t stop = chunk.size();
            if (!spliced_ && splice_.at > offset + i && splice_.at < offset + chunk.size())
                stop = static_cast<std::size_t>(splice_.at - offset);
            ready_.append(chunk.substr(i, stop - i));
            i = stop;
        }
    }

    std::shared_ptr<const EditMap> edits_;
    XlsxDimensionSplice splice_;
    XlsxPartStream stream_;
    std::string out_;
    SheetPatcher patcher_;
    std::string ready_;
    std::size_t taken_ = 0;
    std::size_t skip_ = 0;
    bool spliced_ = false;
    bool done_ = false;
};

// Patches the part once without keeping its text: whether the stream takes it on, the
// dimension and the size. The text is made again when the archive is written.
bool MeasureStreamedPatch(XlsxPartStream& stream, const EditMap& edits, XlsxDimensionSplice& splice,
                          std::uint64_t& size, bool& formulaDropped)
{
    std::string out;
    SheetPatcher patcher(stream, edits, out);
    if (!patcher.Begin())
        return false;
    for (;;) {
        const SheetPatcher::Step step = patcher.Next();
        if (step == SheetPatcher::Step::Failed)
            return false;
        patcher.Consume();
        if (step == SheetPatcher::Step::Done)
            break;
    }
    splice = patcher.splice;
    size = patcher.PendingOffset() - splice.remove + splice.insert.size();
    formulaDropped = patcher.formulaDropped;
    return true;
}

}  // namespace

namespace {

// The sheet's part as the source file holds it, when no patch has reached it yet; null when
// one has (its text lives in the package, or in the open document).
const std::string* UnpatchedSheetPart(const XlsxPackage& package, std::int32_t sheetIndex)
{
    if (!package.reader || sheetIndex < 0 || sheetIndex >= static_cast<std::int32_t>(package.sheets.size()))
        return nullptr;
    const std::string& part = package.sheets[static_cast<size_t>(sheetIndex)].partPath;
    const std::string folded = FoldXlsxPartName(part);
    if (FindTextOverride(package, part) || package.removedParts.count(folded)
        || package.madeParts.count(folded)
        || (package.dirty && FoldXlsxPartName(package.openPartName) == folded)) {
        return nullptr;
    }
    return &part;
}

}  // namespace

bool SheetPartStreams(XlsxPackage& package, std::int32_t sheetIndex, std::uint64_t& bytes)
{
    const std::string* part = UnpatchedSheetPart(package, sheetIndex);
    if (!part)
        return false;
    // A look ahead of the reading that counts: the inflation budget is kept for that one.
    const std::uint64_t inflatedBefore = package.reader->inflatedTotal;
    bool streams = false;
    {
        XlsxPartStream stream;
        QString error;
        const EditMap none;
        XlsxDimensionSplice splice;
        bool formulaDropped = false;
        streams = OpenXlsxPartStream(*package.reader, *part, stream, error)
                  && MeasureStreamedPatch(stream, none, splice, bytes, formulaDropped);
    }
    package.reader->inflatedTotal = inflatedBefore;
    return streams;
}

XlsxStreamPatch StreamSheetCellEdits(XlsxPackage& package, std::int32_t sheetIndex, const EditMap& edits)
{
    const std::string* unpatched = UnpatchedSheetPart(package, sheetIndex);
    if (!unpatched || !EditsStreamable(edits))
        return XlsxStreamPatch::Unsuitable;
    const std::string& part = *unpatched;
    const std::string folded = FoldXlsxPartName(part);
    // The part is inflated as the patch goes: only the patched text is held whole.
    XlsxPartStream stream;
    QString error;
    if (!OpenXlsxPartStream(*package.reader, part, stream, error))
        return XlsxStreamPatch::Unsuitable;  // the document patch reports it
    bool formulaDropped = false;
    if (stream.sizeHint >= package.streamIntoArchiveFrom) {
        XlsxDimensionSplice splice;
        std::uint64_t size = 0;
        if (!MeasureStreamedPatch(stream, edits, splice, size, formulaDropped))
            return XlsxStreamPatch::Unsuitable;
        XlsxMadePart made;
        made.name = part;
        made.size = size;
        made.open = [reader = package.reader.get(), part, splice,
                     kept = std::make_shared<const EditMap>(edits)]() -> std::unique_ptr<XlsxEntryProducer> {
            auto producer = std::make_unique<PatchedSheetProducer>(kept, splice);
            if (!producer->Start(*reader, part))
                return nullptr;
            return producer;
        };
        package.madeParts[folded] = std::move(made);
    } else {
        std::string out;
        out.reserve(static_cast<size_t>(stream.sizeHint) + EditsBytes(edits));
        SheetPatcher patcher(stream, edits, out);
        if (!patcher.Run())
            return XlsxStreamPatch::Unsuitable;
        SetTextOverride(package, part, std::move(out));
        formulaDropped = patcher.formulaDropped;
    }
    package.cellsChanged = package.cellsChanged || !edits.empty();
    package.formulaDropped = package.formulaDropped || formulaDropped;
    ++package.sheetsStreamed;
    return XlsxStreamPatch::Patched;
}
