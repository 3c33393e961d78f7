/*
 * Scans worksheet and shared-string XML in one pass without building a document, and gives up on
 * text it might read differently from the document walk, so that the caller can fall back. The
 * stream functions inflate a piece, SheetCutFinder finds the last place to cut it before markup,
 * and the scanner is fed up to there while the rest waits for more. OnePassXmlReader runs the
 * markup loop and calls the derived scanner, which keeps a stack of open elements with roles.
 * Views into a piece die with it, so state that lasts longer is copied.
 */
#include "xlsx/XlsxSheetScan.h"

#include "xlsx/XlsxXml.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// What an open element means to the scan.
enum class Role { Other, Worksheet, SheetData, Row, Cell, V, Is, T, Skipped, MergeCells, MergeCell };

// One open element, pushed at its start tag and popped at its end. The flags are set by its
// children and its text, so a second v in a cell, say, is given the role Other and ignored.
struct Frame {
    std::string name;  // owned: the text it was read from moves on
    Role role = Role::Other;
    bool sawSheetData = false;  // Worksheet: only its first sheetData holds the rows
    bool sawMergeCells = false;
    bool sawV = false;  // Cell: only its first v and its first is count
    bool sawIs = false;
    bool sawText = false;  // V, T: only the first text run counts
};

// A cell waiting for its closing tag, or for its row number.
struct PendingCell {
    std::int32_t column = 0;
    XlsxStoredCell cell;
    std::uint8_t marks = 0;
};

// Bytes from 0x80 up pass without a look at the character they belong to, so UTF-8 names go
// through whole. The colon passes too, which keeps a prefix inside the name for the callers to
// find.
bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The caller has already ruled out zero, surrogates and values above 0x10FFFF. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Text as the document parser keeps it: references decoded, line ends made line feeds (in an
// attribute value, white space made blanks).
bool DecodeText(std::string_view raw, bool attribute, std::string& out)
{
    out.clear();
    const char* p = raw.data();
    const char* end = p + raw.size();
    while (p < end) {
        const char c = *p;
        if (c == '&') {
            ++p;
            // p stands after the '&' here; the decoder appends the character and moves p past the
            // ';'. A line feed written as "&#10;" in an attribute therefore stays a line feed.
            if (!DecodeXlsxXmlReference(p, end, out))
                return false;
        } else if (c == '\r') {
            // A carriage return with a line feed after it is one line end: "a\r\nb" becomes "a\nb"
            // in text and "a b" in an attribute.
            out += attribute ? ' ' : '\n';
            ++p;
            if (p < end && *p == '\n')
                ++p;
        } else if (attribute && (c == '\n' || c == '\t')) {
            out += ' ';
            ++p;
        } else {
            out += c;
            ++p;
        }
    }
    return true;
}

// Must name the same characters that DecodeText changes. When it returns false, the raw view is
// the final text and no copy is needed.
bool NeedsDecoding(std::string_view raw, bool attribute)
{
    for (const char c : raw) {
        if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t')))
            return true;
    }
    return false;
}

// The markup loop both one-pass readers share, over a text read in pieces that each end right
// before markup (see SheetCutFinder): the text's start, what stands outside the root element, text
// runs, CDATA sections, comments and processing instructions. Reader reads its own elements:
// StartTag and EndTag with p_ at '<', moving it past the tag; TextRun(text, cdata); Nested()
// while an element is open.
template <typename Reader>
class OnePassXmlReader {
public:
    // The next piece; `last` when the text ends with it. False when the text holds anything
    // the scan does not take on itself.
    bool Feed(std::string_view piece, bool last)
    {
        Reader& reader = static_cast<Reader&>(*this);
        p_ = piece.data();
        end_ = piece.data() + piece.size();
        // A byte order mark or a foreign encoding shows at the very start of the text, so later
        // pieces skip the test.
        if (first_) {
            first_ = false;
            if (!SkipXlsxXmlTextStart(p_, end_))
                return false;
        }
        while (p_ < end_) {
            // Before the root opens and again after it closes, the prolog reader decides. A root
            // start tag that is not self-closing pushes the first element, and Nested turns true.
            if (!reader.Nested()) {
                const XlsxXmlProlog step = NextXlsxXmlProlog(p_, end_, sawRoot_);
                if (step == XlsxXmlProlog::End)
                    break;
                if (step == XlsxXmlProlog::Malformed)
                    return false;
                if (step == XlsxXmlProlog::Root) {
                    sawRoot_ = true;
                    if (!reader.StartTag())
                        return false;
                }
                continue;
            }
            if (*p_ != '<') {
                const char* lt =
                    static_cast<const char*>(std::memchr(p_, '<', static_cast<size_t>(end_ - p_)));
                if (!lt && last)
                    return false;  // unclosed elements
                // Because a piece ends right before a '<', a run reaching its end is complete.
                // This matters as the readers count just the first run of an element and would
                // drop the second half of a split one.
                if (!lt)
                    lt = end_;  // the piece ends right before markup
                if (!reader.TextRun(std::string_view(p_, static_cast<size_t>(lt - p_)), false))
                    return false;
                p_ = lt;
                continue;
            }
            switch (ClassifyXlsxXmlMarkup(p_, end_)) {
            case XlsxXmlMarkup::EndTag:
                if (!reader.EndTag())
                    return false;
                break;
            case XlsxXmlMarkup::CData: {
                const char* start = p_ + 9;
                const char* close = FindXlsxXml(start, end_, "]]>");
                if (!close
                    || !reader.TextRun(std::string_view(start, static_cast<size_t>(close - start)), true))
                    return false;
                p_ = close + 3;
                break;
            }
            case XlsxXmlMarkup::Skipped:
                // Processing instructions and comments carry nothing the readers use.
                p_ = SkipXlsxXmlMarkup(p_, end_);
                if (!p_)
                    return false;
                break;
            case XlsxXmlMarkup::Refused: return false;
            case XlsxXmlMarkup::StartTag:
                if (!reader.StartTag())
                    return false;
                break;
            }
        }
        // Between pieces open elements are normal; at the end the root must have been seen and
        // everything closed.
        return !last || (sawRoot_ && !reader.Nested());
    }

protected:
    // Both point into the piece of the current Feed and are set anew by each call.
    const char* p_ = nullptr;
    const char* end_ = nullptr;

private:
    bool first_ = true;
    bool sawRoot_ = false;
};

// Reads a worksheet's cells and merges as the document walk does.
class SheetScanner : public OnePassXmlReader<SheetScanner> {
public:
    explicit SheetScanner(XlsxCellStore& store) : store_(store) {}

private:
    friend class OnePassXmlReader<SheetScanner>;

    bool Nested() const { return !stack_.empty(); }

    // Gives the element its role from its parent's role. It also records state: it marks the
    // parent as having seen its first sheetData, mergeCells, v or is, and notes a formula in
    // source_. It must therefore run once per start tag, before the new frame is pushed.
    Role RoleOf(std::string_view name)
    {
        // The name x:row has the local name row and makes StartTag refuse the part; a prefixed
        // name the scan has no use for is passed over as Other.
        if (name.find(':') != std::string_view::npos) {
            meaningfulPrefixed_ = IsXlsxMeaningfulLocalName(name.substr(name.find(':') + 1));
            return Role::Other;
        }
        Frame* parent = stack_.empty() ? nullptr : &stack_.back();
        if (!parent)
            return name == "worksheet" ? Role::Worksheet : Role::Other;
        switch (parent->role) {
        case Role::Worksheet:
            if (name == "sheetData" && !parent->sawSheetData) {
                parent->sawSheetData = true;
                return Role::SheetData;
            }
            if (name == "mergeCells" && !parent->sawMergeCells) {
                parent->sawMergeCells = true;
                return Role::MergeCells;
            }
            return Role::Other;
        case Role::SheetData: return name == "row" ? Role::Row : Role::Other;
        case Role::Row: return name == "c" ? Role::Cell : Role::Other;
        case Role::Cell:
            if (name == "v" && !parent->sawV) {
                parent->sawV = true;
                return Role::V;
            }
            if (name == "is" && !parent->sawIs) {
                parent->sawIs = true;
                return Role::Is;
            }
            if (name == "f")
                source_.formula = true;
            return Role::Other;
        case Role::MergeCells: return name == "mergeCell" ? Role::MergeCell : Role::Other;
        case Role::Is:
        case Role::T:
            if (name == "t")
                return Role::T;
            if (name == "rPh" || name == "phoneticPr")
                return Role::Skipped;
            return Role::Is;  // a run or other wrapper: its t elements still count
        // Everything below phonetic text stays skipped, so a t in there adds nothing to the
        // string.
        case Role::Skipped: return Role::Skipped;
        default: return Role::Other;
        }
    }

    bool StartTag()
    {
        ++p_;  // '<'
        const char* nameStart = p_;
        p_ = XlsxXmlNameEnd(p_, end_);
        if (!p_ || p_ >= end_ || (!IsXlsxXmlSpace(*p_) && *p_ != '/' && *p_ != '>'))
            return false;
        const std::string_view name(nameStart, static_cast<size_t>(p_ - nameStart));
        meaningfulPrefixed_ = false;
        const Role role = RoleOf(name);
        if (meaningfulPrefixed_)
            return false;
        // A run holding elements of its own is read by the document walk, in its order.
        if (!stack_.empty() && stack_.back().role == Role::T)
            return false;
        // The views of the previous tag may point into text that is gone.
        attrR_ = attrS_ = attrT_ = attrRef_ = std::string_view();
        haveR_ = haveS_ = haveT_ = haveRef_ = false;
        bool selfClosing = false;
        if (!ReadXlsxXmlAttributes(p_, end_, selfClosing,
                                   [&](std::string_view attrName, std::string_view value) {
                                       Keep(role, attrName, value);
                                       return true;
                                   }))
            return false;
        // Refused here so that the document reader decides what to report for nesting this deep.
        if (stack_.size() >= static_cast<size_t>(kXlsxMaxXmlDepth))
            return false;
        // Pushed before Opened runs, because Opened looks one frame down to tell an is element
        // from a wrapper inside it.
        stack_.push_back(Frame{std::string(name), role});
        if (!Opened(role))
            return false;
        // A self-closing c has no end tag; closing it here still stores the cell and moves the
        // running column on.
        if (selfClosing)
            return Close();
        return true;
    }

    // The first attribute of each name counts, as a document lookup finds it.
    void Keep(Role role, std::string_view name, std::string_view value)
    {
        if (role == Role::Cell || role == Role::Row) {
            // The flags, not an empty view, tell that an attribute was there: an empty first r
            // still wins over a second one.
            if (name == "r" && !haveR_) {
                attrR_ = value;
                haveR_ = true;
            } else if (role == Role::Cell && name == "s" && !haveS_) {
                attrS_ = value;
                haveS_ = true;
            } else if (role == Role::Cell && name == "t" && !haveT_) {
                attrT_ = value;
                haveT_ = true;
            }
        } else if (role == Role::MergeCell && name == "ref" && !haveRef_) {
            attrRef_ = value;
            haveRef_ = true;
        }
    }

    // An attribute value as the document parser gives it.
    bool Attribute(std::string_view raw, std::string& buffer, std::string_view& out)
    {
        // out points into the piece or into buffer, so it serves while this tag is handled;
        // OwnedAttribute keeps values needed for longer.
        if (!NeedsDecoding(raw, true)) {
            out = raw;
            return true;
        }
        if (!DecodeText(raw, true, buffer))
            return false;
        out = buffer;
        return true;
    }

    bool Opened(Role role)
    {
        switch (role) {
        case Role::Row: {
            std::string_view r;
            if (!Attribute(attrR_, rBuffer_, r))
                return false;
            std::int32_t number = 0;
            // Row numbers count from 1 and currentRow_ from 0, so r="5" gives 4. With r missing or
            // out of range the row is unknown, and currentRow_ still holds the row after the
            // previous one.
            rowKnown_ = LeadingInt32(r, number) && number >= 1 && number <= kXlsxMaxRows;
            if (rowKnown_)
                currentRow_ = number - 1;
            runningColumn_ = 0;
            pending_.clear();
            return true;
        }
        case Role::Cell: {
            std::string_view r;
            if (!Attribute(attrR_, rBuffer_, r))
                return false;
            std::int32_t refRow = 0;
            cellColumn_ = runningColumn_;
            const bool referenced = ParseCellReference(r, refRow, cellColumn_);
            // Put back in case the failed parse wrote to cellColumn_.
            if (!referenced)
                cellColumn_ = runningColumn_;
            // The first cell with a reference settles an unknown row, also for the cells that
            // waited before it: with B7 as the second cell, the first one goes to row index 6 as
            // well.
            if (!rowKnown_ && referenced) {
                currentRow_ = refRow;
                rowKnown_ = true;
                for (const PendingCell& cell : pending_)
                    Store(cell.column, cell.cell, cell.marks);
                pending_.clear();
            }
            if (!OwnedAttribute(attrS_, sBuffer_, source_.s) || !OwnedAttribute(attrT_, tBuffer_, source_.t))
                return false;
            source_.v = std::string_view();
            source_.hasInline = false;
            source_.formula = false;
            vText_.clear();
            runs_.clear();
            // Settled at the opening tag. For any other type TextRun drops the inline text, though
            // hasInline is still noted.
            readInline_ = source_.t == "inlineStr";
            return true;
        }
        case Role::Is:
            // Wrappers inside is have the role Is as well, so the parent must be the cell itself.
            if (stack_.size() >= 2 && stack_[stack_.size() - 2].role == Role::Cell)
                source_.hasInline = true;
            return true;
        case Role::MergeCell: {
            std::string_view ref;
            if (!Attribute(attrRef_, rBuffer_, ref))
                return false;
            AddXlsxMergeReference(store_, ref);
            return true;
        }
        default: return true;
        }
    }

    // The same, kept in `buffer` until the cell closes, which may be in a later piece.
    static bool OwnedAttribute(std::string_view raw, std::string& buffer, std::string_view& out)
    {
        if (NeedsDecoding(raw, true)) {
            if (!DecodeText(raw, true, buffer))
                return false;
        } else {
            buffer.assign(raw);
        }
        out = buffer;
        return true;
    }

    // As a document attribute read as an integer.
    static bool LeadingInt32(std::string_view s, std::int32_t& out)
    {
        std::int64_t v = 0;
        // Read in 64 bits first, so a number too large for 32 bits counts as none instead of
        // wrapping.
        if (!ReadXlsxLeadingInteger(s, v) || v < INT32_MIN || v > INT32_MAX)
            return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }

    bool TextRun(std::string_view raw, bool cdata)
    {
        Frame& top = stack_.back();
        if (top.role != Role::V && top.role != Role::T)
            return true;
        if (top.sawText)
            return true;
        // Set before the text is used. A v holding 1, then a comment, then 2 has two runs, and the
        // value stays 1.
        top.sawText = true;
        std::string decoded;
        if (cdata) {
            // References mean nothing inside CDATA, but line ends are still made line feeds.
            if (raw.find('\r') != std::string_view::npos) {
                for (size_t i = 0; i < raw.size(); ++i) {
                    if (raw[i] == '\r') {
                        decoded += '\n';
                        if (i + 1 < raw.size() && raw[i + 1] == '\n')
                            ++i;
                    } else {
                        decoded += raw[i];
                    }
                }
                raw = decoded;
            }
        } else if (NeedsDecoding(raw, false)) {
            if (!DecodeText(raw, false, decoded))
                return false;
            raw = decoded;
        }
        // A v has one run that counts and replaces the text; the t elements of a rich string
        // follow one another, so runs ab and cd give abcd.
        if (top.role == Role::V)
            vText_.assign(raw);
        else if (readInline_)
            runs_.append(raw);
        return true;
    }

    bool EndTag()
    {
        std::string_view name;
        if (!ReadXlsxXmlEndTag(p_, end_, name) || stack_.empty() || stack_.back().name != name)
            return false;
        return Close();
    }

    // Handles end tags and self-closing elements alike. A cell is built when it closes, since its
    // value, inline text and formula mark are complete just then. In a row still unknown it waits
    // in pending_, and the row's close stores what still waits in currentRow_.
    bool Close()
    {
        const Role role = stack_.back().role;
        stack_.pop_back();
        if (role == Role::Cell) {
            source_.v = vText_;
            source_.inlineRuns = runs_;
            const XlsxStoredCell cell = BuildXlsxCell(source_, store_);
            const std::uint8_t marks = XlsxCellReadMarks(source_);
            if (rowKnown_)
                Store(cellColumn_, cell, marks);
            else
                pending_.push_back(PendingCell{cellColumn_, cell, marks});
            // Held at kXlsxMaxColumns, the first column Store refuses, so cells without references
            // past the last column are dropped and the counter cannot run on.
            runningColumn_ = std::min(cellColumn_ + 1, kXlsxMaxColumns);
        } else if (role == Role::Row) {
            for (const PendingCell& cell : pending_)
                Store(cell.column, cell.cell, cell.marks);
            pending_.clear();
            // The next row without a number of its own goes directly below this one.
            currentRow_ = std::min(currentRow_ + 1, kXlsxMaxRows);
        }
        return true;
    }

    void Store(std::int32_t column, const XlsxStoredCell& cell, std::uint8_t marks)
    {
        // Cells past the sheet's limits have no place in a sheet.
        if (currentRow_ < kXlsxMaxRows && column < kXlsxMaxColumns) {
            store_.PutRead(currentRow_, column, cell);
            store_.MarkRead(currentRow_, column, marks);
        }
    }

    XlsxCellStore& store_;
    std::vector<Frame> stack_;
    bool meaningfulPrefixed_ = false;

    // Raw values of the tag being read. They point into the piece and must not be used once
    // StartTag has returned.
    std::string_view attrR_, attrS_, attrT_, attrRef_;
    bool haveR_ = false, haveS_ = false, haveT_ = false, haveRef_ = false;
    std::string rBuffer_, sBuffer_, tBuffer_;

    std::int32_t currentRow_ = 0;
    // False from the opening of a row without a usable number until a cell reference supplies one.
    bool rowKnown_ = true;
    std::int32_t runningColumn_ = 0;
    std::vector<PendingCell> pending_;

    std::int32_t cellColumn_ = 0;
    // Its s and t view sBuffer_ and tBuffer_, which therefore must stay unchanged until the cell
    // has closed; v and the inline runs are set in Close.
    XlsxCellSource source_;
    std::string vText_;
    std::string runs_;
    bool readInline_ = false;
};

}  // namespace

namespace {

// Roughly the number of cells: every "<c" followed by a blank, ">" or "/" (one pass of memchr,
// so the cells are stored without growing and copying their vector along the way).
std::size_t CountCellTags(std::string_view xml)
{
    std::size_t count = 0;
    const char* p = xml.data();
    const char* const end = p + xml.size();
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (!p || end - p < 3)
            break;
        // The character after the c keeps names such as col and cols out of the count.
        const char next = p[2];
        if (p[1] == 'c'
            && (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r'))
            ++count;
        ++p;
    }
    return count;
}

// Where the text read so far may be cut for the scan: right before a '<' outside any comment,
// CDATA section or processing instruction (which may hold '<' themselves). Attribute values
// hold no '<' in well-formed XML; where one does, the scan fails on that tag as it would on
// the whole text.
class SheetCutFinder {
public:
    // Looks on through `text` (what was looked at before unchanged); the last cut found, or
    // npos when there is none yet.
    std::size_t Advance(std::string_view text)
    {
        std::size_t cut = std::string_view::npos;
        while (pos_ < text.size()) {
            if (close_.empty()) {
                const std::size_t at = text.find('<', pos_);
                if (at == std::string_view::npos) {
                    pos_ = text.size();
                    break;
                }
                const std::string_view rest = text.substr(at);
                // Enough to tell a comment, a CDATA section or an instruction from a tag.
                if (rest.size() < 2 || (rest[1] == '!' && rest.size() < 9 && rest.substr(0, 4) != "<!--"))
                    break;
                // This holds for the '<' of a comment or section too: the text kept after the cut
                // then starts with its opening mark.
                cut = at;
                if (rest.substr(0, 4) == "<!--")
                    close_ = "-->";
                else if (rest.substr(0, 9) == "<![CDATA[")
                    close_ = "]]>";
                else if (rest[1] == '?')
                    close_ = "?>";
                // Behind an opening mark the search for the end starts at the third character, so
                // the '?' of "<?" cannot pair with a '>' right after it.
                pos_ = at + (close_.empty() ? 1 : 2);
            } else {
                const std::size_t end = text.find(close_, pos_);
                if (end == std::string_view::npos) {
                    // The end mark may be split between reads. With "-->" the last 2 characters
                    // are looked at again, so "--" now and '>' next time are still found; pos_
                    // never moves back here.
                    pos_ = std::max(pos_, text.size() - std::min(text.size(), close_.size() - 1));
                    break;
                }
                pos_ = end + close_.size();
                close_ = std::string_view();
            }
        }
        return cut;
    }

    // The first `n` bytes of the text are gone.
    void Drop(std::size_t n) { pos_ -= n; }

private:
    // Offset in the caller's text up to which it was searched. It lies past the last cut returned,
    // so dropping that many bytes cannot take it below 0.
    std::size_t pos_ = 0;
    // Empty outside such markup; otherwise one of three string literals, so the view outlives the
    // text.
    std::string_view close_;  // the end of the comment, section or instruction inside
};

// The amount asked for per read. The held text grows past it when a long run or comment offers no
// place to cut.
constexpr std::size_t kScanPiece = 256 * 1024;
// A cell takes at least this many bytes of a part as spreadsheet programs write it, so that
// storing the cells rarely copies their vector.
constexpr std::uint64_t kPartBytesPerCell = 20;

// Reads the shared-string part in pieces as SheetScanner reads a sheet: the runs of each item
// as CollectSharedStringRuns collects them. Refuses what the document walk would read
// otherwise: prefixed names, elements inside a run, other encodings, nesting past the limit.
class SharedStringScanner : public OnePassXmlReader<SharedStringScanner> {
public:
    explicit SharedStringScanner(XlsxSharedStringTable& table) : table_(table) {}

private:
    friend class OnePassXmlReader<SharedStringScanner>;

    bool Nested() const { return !stack_.empty(); }

    bool EndTag()
    {
        std::string_view name;
        if (!ReadXlsxXmlEndTag(p_, end_, name) || stack_.back().name != name)
            return false;
        // Depth 2 is the item itself; a wrapper inside it has the same role but a greater depth
        // and must not add a string.
        if (stack_.back().role == Role::Is && stack_.size() == 2)
            table_.Add(runs_);
        stack_.pop_back();
        return true;
    }

    // Is stands for an item (directly under the root) and every wrapper inside one.
    enum class Role { Other, Sst, Is, T, Skipped };
    struct Open {
        std::string name;
        Role role = Role::Other;
        bool sawText = false;
    };

    Role RoleOf(std::string_view name) const
    {
        if (stack_.empty())
            return name == "sst" ? Role::Sst : Role::Other;
        switch (stack_.back().role) {
        case Role::Sst: return name == "si" ? Role::Is : Role::Other;
        case Role::Is:
            if (name == "t")
                return Role::T;
            return name == "rPh" || name == "phoneticPr" ? Role::Skipped : Role::Is;
        case Role::Skipped: return Role::Skipped;
        default: return Role::Other;
        }
    }

    bool StartTag()
    {
        ++p_;
        const char* nameStart = p_;
        p_ = XlsxXmlNameEnd(p_, end_);
        if (!p_ || p_ >= end_ || (!IsXlsxXmlSpace(*p_) && *p_ != '/' && *p_ != '>'))
            return false;
        const std::string_view name(nameStart, static_cast<size_t>(p_ - nameStart));
        // A prefix may bind any vocabulary; a run holding elements is read in its own order.
        if (name.find(':') != std::string_view::npos || (!stack_.empty() && stack_.back().role == Role::T))
            return false;
        bool selfClosing = false;
        if (!ReadXlsxXmlAttributes(p_, end_, selfClosing,
                                   [](std::string_view, std::string_view) { return true; }))
            return false;
        if (stack_.size() >= static_cast<size_t>(kXlsxMaxXmlDepth))
            return false;
        const Role role = RoleOf(name);
        if (role == Role::Is && !stack_.empty() && stack_.back().role == Role::Sst)
            runs_.clear();
        // Self-closing elements are never pushed. An empty item still adds an empty string, so
        // that the strings after it keep their index.
        if (selfClosing) {
            if (role == Role::Is && !stack_.empty() && stack_.back().role == Role::Sst)
                table_.Add(std::string_view());
            return true;
        }
        stack_.push_back(Open{std::string(name), role});
        return true;
    }

    bool TextRun(std::string_view raw, bool cdata)
    {
        Open& top = stack_.back();
        // Text outside a t counts for nothing, and so does a second run of the same t.
        if (top.role != Role::T || top.sawText)
            return true;
        top.sawText = true;
        if (cdata) {
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\r') {
                    runs_ += '\n';
                    if (i + 1 < raw.size() && raw[i + 1] == '\n')
                        ++i;
                } else {
                    runs_ += raw[i];
                }
            }
            return true;
        }
        if (!NeedsDecoding(raw, false)) {
            runs_.append(raw);
            return true;
        }
        // DecodeText clears its output, so decoding straight into runs_ would lose the runs
        // before.
        if (!DecodeText(raw, false, decoded_))
            return false;
        runs_.append(decoded_);
        return true;
    }

    XlsxSharedStringTable& table_;
    std::vector<Open> stack_;
    std::string runs_;
    std::string decoded_;
};

}  // namespace

// Scans a text held whole, as one last piece. On false the store keeps whatever was stored before
// the refusal, and FinishRead has not run.
bool ScanSheetCells(std::string_view xml, const XlsxSharedStrings& sharedStrings, XlsxCellStore& store)
{
    store.UseSharedStrings(sharedStrings);
    store.ReserveCells(CountCellTags(xml));
    if (!SheetScanner(store).Feed(xml, true))
        return false;
    store.FinishRead();
    return true;
}

XlsxSheetScan ScanSheetCellsFromStream(XlsxPartStream& stream, const XlsxSharedStrings& sharedStrings,
                                       XlsxCellStore& store)
{
    store.UseSharedStrings(sharedStrings);
    // A part of 2,000,000 bytes reserves room for 100,000 cells.
    store.ReserveCells(static_cast<std::size_t>(stream.sizeHint / kPartBytesPerCell));
    SheetScanner scanner(store);
    SheetCutFinder cuts;
    std::string text;  // what was inflated and not yet scanned
    for (;;) {
        const std::size_t held = text.size();
        text.resize(held + kScanPiece);
        const std::int64_t n = ReadXlsxPartStream(stream, text.data() + held, kScanPiece);
        if (n < 0)
            return XlsxSheetScan::Unreadable;
        text.resize(held + static_cast<std::size_t>(n));
        // A read of 0 is the end of the part: the rest is scanned as the last piece, which also
        // checks that all elements are closed.
        if (n == 0) {
            if (!scanner.Feed(text, true))
                return XlsxSheetScan::NotTaken;
            break;
        }
        const std::size_t cut = cuts.Advance(text);
        // Nothing stands before a cut at 0, so more is read until a later '<' turns up.
        if (cut == std::string_view::npos || cut == 0)
            continue;
        if (!scanner.Feed(std::string_view(text.data(), cut), false))
            return XlsxSheetScan::NotTaken;
        // After this the scanner's views into text are dead; what it still needs is in its own
        // strings.
        text.erase(0, cut);
        cuts.Drop(cut);
    }
    store.FinishRead();
    return XlsxSheetScan::Scanned;
}

bool IsXlsxXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Null when no name starts at p. The result may equal end, so a caller must check before reading
// the character there.
const char* XlsxXmlNameEnd(const char* p, const char* end)
{
    if (p >= end || !IsNameStart(static_cast<unsigned char>(*p)))
        return nullptr;
    while (p < end && IsNameChar(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

bool IsXlsxMeaningfulLocalName(std::string_view name)
{
    // The local names the scanners act on. A role added to SheetScanner needs its name here, or a
    // prefixed form of it would be passed over.
    static constexpr std::string_view kNames[] = {"worksheet",  "sheetData", "row", "c",   "v",
                                                  "is",         "t",         "r",   "rPh", "phoneticPr",
                                                  "mergeCells", "mergeCell", "f"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// p stands after the '&' and moves past the ';' on success alone. "#x41;" is read as hex 41,
// appends A and moves p by 5; an unknown name returns false.
bool DecodeXlsxXmlReference(const char*& p, const char* end, std::string& out)
{
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
    const std::string_view rest(p, static_cast<size_t>(end - p));
    for (const auto& [name, ch] : kNamed) {
        if (rest.substr(0, name.size()) == name) {
            out += ch;
            p += name.size();
            return true;
        }
    }
    if (rest.empty() || rest[0] != '#')
        return false;
    size_t i = 1;
    const bool hex = i < rest.size() && rest[i] == 'x';
    if (hex)
        ++i;
    std::uint32_t cp = 0;
    size_t digits = 0;
    for (; i < rest.size() && rest[i] != ';'; ++i, ++digits) {
        const char c = rest[i];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        // Eight digits at most, in either base, keep cp within 32 bits; a longer number is refused
        // even when leading zeros make it long.
        if (d < 0 || digits >= 8)
            return false;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    }
    // A missing ';', no digits, zero, a surrogate or a value past U+10FFFF is refused.
    if (i >= rest.size() || digits == 0 || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    AppendUtf8(out, cp);
    p += i + 1;
    return true;
}

// True when the declaration names UTF-8 in any case, with or without the hyphen, or names no
// encoding, for which XML takes UTF-8.
bool IsUtf8XmlDeclaration(std::string_view text)
{
    const size_t close = text.find("?>");
    if (close == std::string_view::npos)
        return false;
    const std::string_view decl = text.substr(0, close);
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return true;
    std::string value(decl.substr(at + 8));
    const size_t q = value.find_first_of("\"'");
    if (q == std::string::npos)
        return false;
    const size_t q2 = value.find(value[q], q + 1);
    if (q2 == std::string::npos)
        return false;
    value = value.substr(q + 1, q2 - q - 1);
    for (char& c : value)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return value == "utf-8" || value == "utf8";
}

// p must stand at "</". On success name views the source text and p is past the '>'; blanks are
// allowed between the two.
bool ReadXlsxXmlEndTag(const char*& p, const char* end, std::string_view& name)
{
    p += 2;
    const char* nameStart = p;
    p = XlsxXmlNameEnd(p, end);
    if (!p)
        return false;
    name = std::string_view(nameStart, static_cast<size_t>(p - nameStart));
    while (p < end && IsXlsxXmlSpace(*p))
        ++p;
    if (p >= end || *p != '>')
        return false;
    ++p;
    return true;
}

// One step through a start tag, with p after the element's name or after the previous attribute.
// value stays raw, with its references undecoded; on Closed and SelfClosed p is past the '>'.
XlsxXmlTagStep NextXlsxXmlAttribute(const char*& p, const char* end, std::string_view& name,
                                    std::string_view& value)
{
    while (p < end && IsXlsxXmlSpace(*p))
        ++p;
    if (p >= end)
        return XlsxXmlTagStep::Malformed;
    if (*p == '>') {
        ++p;
        return XlsxXmlTagStep::Closed;
    }
    if (*p == '/') {
        if (p + 1 >= end || p[1] != '>')
            return XlsxXmlTagStep::Malformed;
        p += 2;
        return XlsxXmlTagStep::SelfClosed;
    }
    const char* nameStart = p;
    p = XlsxXmlNameEnd(p, end);
    if (!p)
        return XlsxXmlTagStep::Malformed;
    name = std::string_view(nameStart, static_cast<size_t>(p - nameStart));
    while (p < end && IsXlsxXmlSpace(*p))
        ++p;
    if (p >= end || *p != '=')
        return XlsxXmlTagStep::Malformed;
    ++p;
    while (p < end && IsXlsxXmlSpace(*p))
        ++p;
    if (p >= end || (*p != '"' && *p != '\''))
        return XlsxXmlTagStep::Malformed;
    const char quote = *p++;
    const char* close = static_cast<const char*>(std::memchr(p, quote, static_cast<size_t>(end - p)));
    if (!close)
        return XlsxXmlTagStep::Malformed;
    value = std::string_view(p, static_cast<size_t>(close - p));
    if (value.find('<') != std::string_view::npos)
        return XlsxXmlTagStep::Malformed;
    p = close + 1;
    // Two attributes need white space between them, so a="1"b="2" is refused here.
    if (p < end && !IsXlsxXmlSpace(*p) && *p != '/' && *p != '>')
        return XlsxXmlTagStep::Malformed;
    return XlsxXmlTagStep::Attribute;
}

namespace {

bool StartsWithAt(const char* p, const char* end, std::string_view s)
{
    return static_cast<size_t>(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

}  // namespace

bool SkipXlsxXmlTextStart(const char*& p, const char* end)
{
    if (StartsWithAt(p, end, "\xEF\xBB\xBF"))
        p += 3;
    // A first byte of 0, 0xFE or 0xFF points to UTF-16 or UTF-32, which the byte-wise scan cannot
    // read. An empty text passes.
    return !(p < end && (*p == '\0' || static_cast<unsigned char>(*p) >= 0xFE));
}

XlsxXmlProlog NextXlsxXmlProlog(const char*& p, const char* end, bool sawRoot)
{
    while (p < end && IsXlsxXmlSpace(*p))
        ++p;
    if (p >= end)
        return XlsxXmlProlog::End;
    if (*p != '<')
        return XlsxXmlProlog::Malformed;  // text outside the root
    if (!sawRoot && StartsWithAt(p, end, "<?xml")
        && !IsUtf8XmlDeclaration(std::string_view(p, static_cast<size_t>(end - p))))
        return XlsxXmlProlog::Malformed;
    if (StartsWithAt(p, end, "<?") || StartsWithAt(p, end, "<!--")) {
        p = SkipXlsxXmlMarkup(p, end);
        return p ? XlsxXmlProlog::Skipped : XlsxXmlProlog::Malformed;
    }
    if (sawRoot || StartsWithAt(p, end, "<!") || StartsWithAt(p, end, "</"))
        return XlsxXmlProlog::Malformed;
    return XlsxXmlProlog::Root;
}

// The order counts: "<!" also begins a CDATA section and a comment, so it is tested after both.
XlsxXmlMarkup ClassifyXlsxXmlMarkup(const char* p, const char* end)
{
    if (StartsWithAt(p, end, "</"))
        return XlsxXmlMarkup::EndTag;
    if (StartsWithAt(p, end, "<![CDATA["))
        return XlsxXmlMarkup::CData;
    if (StartsWithAt(p, end, "<?") || StartsWithAt(p, end, "<!--"))
        return XlsxXmlMarkup::Skipped;
    if (StartsWithAt(p, end, "<!"))
        return XlsxXmlMarkup::Refused;
    return XlsxXmlMarkup::StartTag;
}

const char* FindXlsxXml(const char* from, const char* end, std::string_view s)
{
    const std::string_view rest(from, static_cast<size_t>(end - from));
    const size_t at = rest.find(s);
    return at == std::string_view::npos ? nullptr : from + at;
}

const char* SkipXlsxXmlMarkup(const char* p, const char* end)
{
    const std::string_view rest(p, static_cast<size_t>(end - p));
    const bool comment = rest.substr(0, 4) == "<!--";
    if (!comment && !XlsxXmlNameEnd(p + 2, end))
        return nullptr;
    // The search starts behind the opening mark, so its own characters cannot close it. In
    // "<!--a-->" the end mark is found at 5 and the result is p + 8.
    const size_t close = rest.find(comment ? "-->" : "?>", comment ? 4 : 2);
    return close == std::string_view::npos ? nullptr : p + close + (comment ? 3 : 2);
}

// On false the table may hold the items read before the refusal, so it must be cleared before
// another reading.
bool ScanSharedStrings(std::string_view xml, XlsxSharedStringTable& table)
{
    return SharedStringScanner(table).Feed(xml, true);
}

XlsxSheetScan ScanSharedStringsFromStream(XlsxPartStream& stream, XlsxSharedStringTable& table)
{
    // An item takes at least "<si/>".
    table.Reserve(static_cast<std::size_t>(std::min<std::uint64_t>(stream.sizeHint / 16, 1u << 24)));
    // The loop cuts the text as ScanSheetCellsFromStream does; an item split by a cut goes on in
    // runs_, which outlives the piece.
    SharedStringScanner scanner(table);
    SheetCutFinder cuts;
    std::string text;
    for (;;) {
        const std::size_t held = text.size();
        text.resize(held + kScanPiece);
        const std::int64_t n = ReadXlsxPartStream(stream, text.data() + held, kScanPiece);
        if (n < 0)
            return XlsxSheetScan::Unreadable;
        text.resize(held + static_cast<std::size_t>(n));
        if (n == 0)
            return scanner.Feed(text, true) ? XlsxSheetScan::Scanned : XlsxSheetScan::NotTaken;
        const std::size_t cut = cuts.Advance(text);
        if (cut == std::string_view::npos || cut == 0)
            continue;
        if (!scanner.Feed(std::string_view(text.data(), cut), false))
            return XlsxSheetScan::NotTaken;
        text.erase(0, cut);
        cuts.Drop(cut);
    }
}
