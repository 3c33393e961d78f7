/*
 * Stands in for the window, dialogs, session log, workbooks, settings store and solver around the
 * controller, so that a test scripts what comes in and reads what went out. The view host keeps
 * control values in maps keyed by control, the dialogs draw answers from queues, and the workbooks
 * either play the files in memory or pass calls on to `layer` when one is set. ControllerRig joins
 * such doubles to a controller; what the start-up reads must be arranged before Start.
 * QueuedDelivery and Gate let a test decide when delivered calls run and how long a waiting thread
 * is held.
 */
#include "tests/ui/support/UiTestDoubles.h"

#include "ui/core/LengthBox.h"
#include "ui/core/RequestBoxes.h"

#include <chrono>
#include <stdexcept>

// The page's request boxes are made together with its tab, so WriteExistingNumberBox finds them
// from then on. The new tab does not become the active one here.
void RecordingViewHost::AddPageTab(const LayoutPage& page)
{
    tabs.push_back(page.layoutId);
    AddRequestBoxes(page.layoutId, page.molds.size());
}

void RecordingViewHost::RemovePageTab(std::int32_t layoutId)
{
    // Closing the active tab activates the last one left: with tabs 1, 2, 3 and 3 active, closing
    // 3 leaves 2 active. With none left the active tab is an empty TabRef. onTabChanged is not
    // called for this move, unlike in ActivateTab.
    std::erase(tabs, layoutId);
    if (activeTab.kind == TabKind::Layout && activeTab.layoutId == layoutId)
        activeTab = tabs.empty() ? TabRef{} : TabRef{TabKind::Layout, tabs.back()};
}

void RecordingViewHost::ActivateTab(const TabRef& tab)
{
    const bool changed = !(tab == activeTab);
    // Set before the callback runs, so a handler that asks for the active tab sees the new one.
    // Activating the tab that is already active calls nothing.
    activeTab = tab;
    if (changed && onTabChanged)
        onTabChanged();
}

void RecordingViewHost::WriteNumberBox(const ControlRef& control, const NumberBoxModel& box)
{
    // Creates the box if the control had none. The value is stored before onControlWritten runs,
    // so the callback can read it back.
    boxes[control] = box;
    if (onControlWritten)
        onControlWritten(control);
}

bool RecordingViewHost::WriteExistingNumberBox(const ControlRef& control, const NumberBoxModel& box)
{
    // A control without a box is refused and nothing is created, which tells the caller that the
    // control is not on show.
    if (!boxes.contains(control))
        return false;
    WriteNumberBox(control, box);
    return true;
}

void RecordingViewHost::WriteControlText(const ControlRef& control, const QString& text)
{
    texts[control] = text;
    if (onControlWritten)
        onControlWritten(control);
}

void RecordingViewHost::RebuildPageLists(const LayoutPage& page)
{
    ++listRebuilds[page.layoutId];
    // Drops every box that carries this layout id, whatever its kind, so that no row beyond the
    // present mold count stays behind. Texts, item indexes and rectangles are left as they were.
    std::erase_if(boxes, [&](const auto& entry) { return entry.first.layoutId == page.layoutId; });
    AddRequestBoxes(page.layoutId, page.molds.size());
}

// Makes five boxes a row, so 3 rows give 15, keyed by kind, page and zero-based row. A box already
// stored under the same key is replaced.
void RecordingViewHost::AddRequestBoxes(std::int32_t layoutId, std::size_t rows)
{
    // The same boxes as the window's; the controller sets the display unit when it fills them.
    for (std::size_t i = 0; i < rows; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        for (const ControlKind kind : {ControlKind::QuantityBox, ControlKind::LengthBox,
                                       ControlKind::WidthBox, ControlKind::HeightBox, ControlKind::WeightBox})
            boxes[ControlRef{kind, layoutId, index, 0}] = RequestBoxModel(kind, LengthUnit::Millimetre);
    }
}

std::optional<NumberBoxModel> RecordingViewHost::ReadNumberBox(const ControlRef& control) const
{
    // Looked up with find because operator[] would add an empty box, and the control would then
    // count as existing.
    const auto it = boxes.find(control);
    if (it == boxes.end())
        return std::nullopt;
    return it->second;
}

QString RecordingViewHost::ReadControlText(const ControlRef& control) const
{
    const auto it = texts.find(control);
    // A control never written and one written with an empty text read the same.
    return it == texts.end() ? QString() : it->second;
}

std::int32_t RecordingViewHost::ReadItemIndex(const ControlRef& control) const
{
    const auto it = itemIndexes.find(control);
    // -1 stands for no entry, since 0 is a real index.
    return it == itemIndexes.end() ? -1 : it->second;
}

QRect RecordingViewHost::ControlRect(const ControlRef& control) const
{
    const auto it = rects.find(control);
    return it == rects.end() ? QRect() : it->second;
}

void RecordingViewHost::RunPosted()
{
    // Each round takes the whole list before running it, because a call may post further calls,
    // and growing the vector while it is being walked would invalidate the loop. Calls posted
    // during a round run in the next, and the loop ends once a round posts nothing.
    while (!posted.empty()) {
        std::vector<std::function<void()>> batch;
        batch.swap(posted);
        for (auto& call : batch)
            call();
    }
}

namespace {

// The next scripted answer, or `none` when the script has run out.
template <typename Answer>
Answer NextAnswer(std::deque<Answer>& script, Answer none)
{
    if (script.empty())
        return none;
    // Copied before the pop, which destroys the front element.
    const Answer answer = script.front();
    script.pop_front();
    return answer;
}

}  // namespace

DialogAnswer ScriptedDialogs::AskYesNo(const QString& text)
{
    // The question is recorded even when no answer is scripted; it then counts as closed.
    asked.push_back(text);
    return NextAnswer(answers, DialogAnswer::Closed);
}

SaveChoice ScriptedDialogs::AskSaveChanges(const SaveChangesQuestion& question)
{
    saveQuestions.push_back(question);
    // Without a scripted choice the answer is Cancel.
    return NextAnswer(saveChoices, SaveChoice::Cancel);
}

std::optional<QString> ScriptedDialogs::AskText(const QString&, const QString& prompt, const QString&)
{
    asked.push_back(prompt);
    if (textAnswers.empty())
        return std::nullopt;
    // The queue holds optionals: a nullopt entry is a scripted refusal and is used up like any
    // answer. An empty queue also gives nullopt, but has nothing to use up.
    if (!textAnswers.front()) {
        textAnswers.pop_front();
        return std::nullopt;
    }
    const QString answer = *textAnswers.front();
    textAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::OpenFileName(const FileDialogRequest& request)
{
    fileRequests.push_back(request);
    // The title joins the same list as the yes/no and text questions, so a test can check the
    // order of all of them. With no scripted answer the name returned is empty.
    asked.push_back(request.title);
    if (fileAnswers.empty())
        return {};
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::SaveFileName(const FileDialogRequest& request)
{
    // Open and save dialogs share one answer queue, so a test lists the file names in the order in
    // which the dialogs come up, whichever kind they are.
    return OpenFileName(request);
}

void CapturingSessionLog::EndSession(const MainFormState&, std::span<const LayoutPage>,
                                     std::int32_t activeLayoutId, const QString&)
{
    ++ends;
    endActiveLayoutId = activeLayoutId;
}

void CapturingSessionLog::LogUiOp(StepOp op, const QString& argsJson, const QString& summary,
                                  const ControlRef& control, const LayoutPage* page)
{
    // The page may be null; the step then carries layout id 0. The operation is kept by its name,
    // not by its value.
    steps.push_back(LoggedStep{StepOpName(op), argsJson, summary, control, page ? page->layoutId : 0});
}

QString CapturingSessionLog::RegisterBundleInput(const QString& path, const QString& kind)
{
    inputs.emplace_back(path, kind);
    // Keeps only what follows the last slash: "/plant/in/a.xlsx" is answered with "inputs/a.xlsx".
    // The full path stays in `inputs`.
    return QStringLiteral("inputs/") + path.section(u'/', -1);
}

QString CapturingSessionLog::RegisterBundleOutput(const QString& path, const QString& kind)
{
    outputs.emplace_back(path, kind);
    return QStringLiteral("outputs/") + path.section(u'/', -1);
}

bool FakeLayoutWorkbooks::SaveLayout(const QString& path, const MasterData& data, const SavedLayout& layout,
                                     LengthUnit unit, QString& error, std::vector<QString>& saveWarnings)
{
    // Assigned in either case, so a success clears an error left from an earlier call. A scripted
    // failure returns before the save is recorded, so `saves` holds only calls that got past it.
    error = failure;
    if (!failure.isEmpty())
        return false;
    saves.push_back({path, data, layout});
    // Recorded above and then really carried out when a layer is set; the scripted warnings are
    // added only without one.
    if (layer)
        return layer->SaveLayout(path, data, layout, unit, error, saveWarnings);
    saveWarnings.insert(saveWarnings.end(), warnings.begin(), warnings.end());
    return true;
}

bool FakeLayoutWorkbooks::OpenLayout(const QString& path, const MasterData& masterdata, SavedLayout& layout,
                                     QString& error)
{
    // Recorded before the failure check, unlike a save, so a refused open is listed too. On a
    // scripted failure `layout` is left untouched.
    opens.push_back(path);
    error = failure;
    if (!failure.isEmpty())
        return false;
    if (layer)
        return layer->OpenLayout(path, masterdata, layout, error);
    layout = toOpen;
    // The scripted layout takes the name of the path asked for, whatever name it was set up with.
    layout.fileName = path;
    return true;
}

WriteOutcome FakeLayoutWorkbooks::WriteBackProductSpecs(const MasterData& masterdata, QString& error,
                                                        std::vector<QString>& saveWarnings,
                                                        std::vector<std::int32_t>& skippedRows)
{
    // Kept even when the write is then refused. A scripted failure also takes precedence over the
    // layer, which is not called.
    productWriteBacks.push_back(masterdata);
    if (layer && failure.isEmpty())
        return layer->WriteBackProductSpecs(masterdata, error, saveWarnings, skippedRows);
    saveWarnings.insert(saveWarnings.end(), warnings.begin(), warnings.end());
    error = failure;
    if (!failure.isEmpty())
        return WriteOutcome::NoneWritten;
    // The first write-back starts from a copy of what would be loaded. Only the molds are then
    // replaced, so a later load returns the written molds with the arms unchanged, as a workbook
    // would.
    if (!held)
        held = toLoad;
    held->molds = masterdata.molds;
    return WriteOutcome::AllWritten;
}

WriteOutcome FakeLayoutWorkbooks::WriteBackSpiderSpecs(const MasterData& masterdata, QString& error,
                                                       std::vector<QString>& saveWarnings,
                                                       std::vector<std::int32_t>& skippedRows)
{
    spiderWriteBacks.push_back(masterdata);
    // The general failure comes first. With only spiderFailure set, the product write-back
    // succeeds and this one is refused, which gives a test the half-written case.
    const QString& why = failure.isEmpty() ? spiderFailure : failure;
    if (layer && why.isEmpty())
        return layer->WriteBackSpiderSpecs(masterdata, error, saveWarnings, skippedRows);
    saveWarnings.insert(saveWarnings.end(), warnings.begin(), warnings.end());
    error = why;
    if (!why.isEmpty())
        return WriteOutcome::NoneWritten;
    if (!held)
        held = toLoad;
    // The counterpart of the product write-back: only the arms are replaced, and molds written
    // earlier stay.
    held->arms = masterdata.arms;
    return WriteOutcome::AllWritten;
}

MasterData FakeLayoutWorkbooks::LoadMasterdata(const QString& path)
{
    loads.push_back(path);
    if (layer)
        return layer->LoadMasterdata(path);
    // Once a write-back or ControllerRig::Start has filled `held`, it is what loads return, and
    // later changes to `toLoad` no longer show.
    return held ? *held : toLoad;
}

bool FakeSettingsStore::SaveSettings(const AppSettings& settings, QString& error)
{
    // Refused saves are recorded too, so a test can see what was tried.
    saves.push_back(settings);
    error = failure;
    return failure.isEmpty();
}

LayoutResult ScriptedPageSolver::Solve(PageSolveKind kind, const PageSolveInput& input) const
{
    {
        // The lock covers only the record. The answer runs outside it, so solves on several
        // threads can overlap, and an answer that waits does not block Calls.
        std::lock_guard lock(mutex_);
        calls_.push_back(Call{kind, input});
    }
    if (answer)
        return answer(kind, input);
    std::int32_t requested = 0;
    // Without a scripted answer every requested copy is placed. Negative quantities count as none:
    // {2, -1, 3} asks for 5.
    for (const std::int32_t q : input.quantities)
        requested += q > 0 ? q : 0;
    return MakeScriptedResult(requested, requested);
}

std::vector<ScriptedPageSolver::Call> ScriptedPageSolver::Calls() const
{
    // Returns a copy made under the lock, so the caller can go through it while other threads are
    // still solving.
    std::lock_guard lock(mutex_);
    return calls_;
}

void ScriptedPageSolver::ClearCalls()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}

LayoutResult MakeScriptedResult(std::int32_t placed, std::int32_t requested, Length smallestGap)
{
    LayoutResult result;
    result.requestedCount = requested;
    result.placedCount = placed;
    // Asking for nothing counts as all placed, since 0 >= 0; 2 placed of 3 gives Partial.
    result.feasible = placed >= requested;
    result.resultCode = result.feasible ? SolveStatus::AllPlaced : SolveStatus::Partial;
    // A row of equal squares on one spider, so the measured smallest gap is the one asked for.
    constexpr Length kSide = 100000;
    // Each square starts one side plus one gap after the last: with a gap of 5000 they start at 0,
    // 105000 and 210000.
    for (std::int32_t i = 0; i < placed; ++i)
        result.singlePlacements.push_back(
            PlacedMold{0, i * (kSide + smallestGap), 0, kSide, kSide, false, false});
    result.minimumActualGap = smallestGap;
    return result;
}

MasterData MakeTestMasterdata()
{
    MasterData md;
    md.workbookPath = QStringLiteral("/plant/data/wepz/masterdata.xlsx");
    const auto mold = [](std::int32_t seq, const char* name, Length l, Length w, Length h, double kg,
                         bool round) {
        MoldRecord m;
        m.seq = seq;
        m.name = QString::fromUtf8(name);
        m.length = l;
        m.width = w;
        m.height = h;
        m.weightKg = kg;
        m.round = round;
        // The sizes are held twice, here and in the three fields above, and both must agree.
        m.sizeValues = {l, w, h};
        return m;
    };
    // Sequence numbers differ from list positions: Tank B is at index 1 and has seq 20. The round
    // Cone has equal length and width, and Tank B's height of 650.5 mm is not a whole number of
    // millimetres.
    md.molds = {mold(10, "Tank A", 800000, 600000, 500000, 120.0, false),
                mold(20, "Tank B", 1200000, 900000, 650500, 210.5, false),
                mold(30, "Cone", 700000, 700000, 900000, 80.0, true),
                mold(40, "Box", 500000, 400000, 300000, 40.0, false)};
    ArmModel straight;
    straight.id = 1;
    straight.kind = ArmKind::Straight;
    straight.model = QStringLiteral("RS-3000");
    straight.maxLoadKg = 2000;
    straight.rotationEnvelopeDiameter = 3600000;
    straight.spiderDiameter = 3000000;
    straight.straightSpiderDiameter = 3000000;
    straight.straightCenterDeadHeight = 1200000;
    ArmModel offset;
    offset.id = 2;
    offset.kind = ArmKind::Offset;
    offset.model = QStringLiteral("RS-L2500");
    offset.maxLoadKg = 1500;
    offset.spiderDiameter = 2500000;
    // The offset arm's own fields repeat the general ones: 2500000 for the spider and 3200000 for
    // the rotation envelope. Changing one in a test means changing its partner.
    offset.offsetSpiderDiameter = 2500000;
    offset.rotationEnvelopeDiameter = 3200000;
    offset.offsetVertDiameter = 3200000;
    offset.offsetSpiderYOffset = 400000;
    offset.offsetHorzDiameter = 3000000;
    offset.offsetRiserHeights = {0, 150000, 300000};
    md.arms = {straight, offset};
    return md;
}

ControllerRig::ControllerRig()
{
    // Both callbacks hold this rig's address, so the rig must stay where it was built. The load
    // hook ignores the path and reads `masterdata` when it is called, so changes made before Start
    // count.
    view.onTabChanged = [this] { controller.TabControlMainChange(); };
    controller.Hooks().loadMasterdata = [this](const QString&) { return masterdata; };
    controller.Pipeline().SetProbeRunMode(ProbeRunMode::Sequential);
}

// `held` is filled only if the test has not removed the load hook, set a layer or given its own
// `held`; those arrangements stay as they are.
void ControllerRig::Start(const QStringList& options)
{
    // The workbook behind the write-backs holds what the start-up reads.
    if (controller.Hooks().loadMasterdata && !workbooks.layer && !workbooks.held)
        workbooks.held = masterdata;
    // The list is laid out like a command line, with the program's name first and the options
    // after it.
    controller.FormCreate(QStringList{QStringLiteral("halvorsett")} + options, QStringLiteral("/plant/work"));
}

LayoutPage& ControllerRig::Page(std::int32_t layoutId)
{
    // Returning a reference leaves no way to report an unknown id, so that case throws and ends
    // the test with a message.
    LayoutPage* page = controller.ArrangeForTests().pages.FindMutable(layoutId);
    if (!page)
        throw std::runtime_error("no page with that layoutId");
    return *page;
}

namespace {

// Removes one kind of box across the whole view and leaves the others, so redrawing the grid does
// not touch the panel's boxes or the pages'.
void DropBoxes(std::map<ControlRef, NumberBoxModel, ControlRefLess>& boxes, ControlKind kind)
{
    std::erase_if(boxes, [kind](const auto& entry) { return entry.first.kind == kind; });
}

}  // namespace

void RecordingViewHost::ShowMasterdataGrid(const MasterdataGridView& grid)
{
    ++gridBuilds;
    masterdataGrid = grid;
    // The old grid's boxes go first; otherwise one that the new grid no longer has could still be
    // read and written.
    DropBoxes(boxes, ControlKind::MasterdataBox);
    for (const MasterdataGroupView& group : grid.groups)
        for (const MasterdataRowView& row : group.rows)
            for (const MasterdataBoxView& box : row.boxes)
                boxes[MasterdataBoxRef(ControlKind::MasterdataBox, box.tag)] = box.box;
}

void RecordingViewHost::ShowMasterdataPanel(const MasterdataPanelView& panel)
{
    ++panelBuilds;
    masterdataPanel = panel;
    DropBoxes(boxes, ControlKind::MasterdataPanelBox);
    // Grid and panel boxes may share a tag; the control kind in the key keeps them apart.
    for (const MasterdataParamRowView& row : panel.rows)
        boxes[MasterdataBoxRef(ControlKind::MasterdataPanelBox, row.box.tag)] = row.box.box;
}

void RecordingViewHost::ShowMasterdataStatus(const MasterdataStatusView& status)
{
    masterdataStatus = status;
    masterdataStatusText = status.text;
}

void RecordingViewHost::ShowSettingsTab(const SettingsTabView& view)
{
    settingsTab = view;
    // The settings boxes belong to no page, so the layout id is 0 and the field's enum value
    // serves as the index. They are stored directly, without calling onControlWritten.
    boxes[ControlRef{ControlKind::SettingsControl, 0,
                     static_cast<std::int32_t>(SettingsField::MinClearance)}] = view.minBox;
    boxes[ControlRef{ControlKind::SettingsControl, 0,
                     static_cast<std::int32_t>(SettingsField::TargetClearance)}] = view.targetBox;
    unitSwitchInches = view.unit == LengthUnit::Inch;
    settingsStatus = view.status;
}

void QueuedDelivery::Deliver(std::function<void()> call)
{
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Notified after the lock is released, so a woken thread does not at once block on the mutex.
    arrived_.notify_all();
}

bool QueuedDelivery::WaitForCall()
{
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so a call that arrived earlier is not missed, and
    // again after each wake-up. After 60 seconds with nothing the result is false, so a call that
    // never comes fails the test instead of hanging it.
    return arrived_.wait_for(lock, std::chrono::seconds(60), [this] { return !calls_.empty(); });
}

std::size_t QueuedDelivery::RunArrived()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(mutex_);
        // The calls are taken under the lock but run outside it, so one of them may call Deliver
        // without a deadlock. What it delivers is not part of this batch and waits for the next
        // run.
        calls.swap(calls_);
    }
    for (const auto& call : calls)
        call();
    return calls.size();
}

bool QueuedDelivery::RunNext()
{
    // Waits for a call, where RunArrived takes only what is already there. The lock is released
    // between this wait and taking the front, so one thread at a time should run calls.
    if (!WaitForCall())
        return false;
    std::function<void()> call;
    {
        std::lock_guard lock(mutex_);
        call = std::move(calls_.front());
        calls_.pop_front();
    }
    call();
    return true;
}

std::size_t QueuedDelivery::Waiting() const
{
    std::lock_guard lock(mutex_);
    return calls_.size();
}

void Gate::Pass() const
{
    std::unique_lock lock(mutex_);
    // A thread that comes after Open goes straight through, because the flag is tested before any
    // waiting.
    opened_.wait(lock, [this] { return open_; });
}

void Gate::Open()
{
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    // Wakes every waiting thread, not just one, as they all wait for the same flag.
    opened_.notify_all();
}
