#pragma once
// The step log of the window: every user step the controller records passes through one Log call,
// under one rule for when nothing is written, with its arguments from one typed builder per
// operation. The builders write the keys in the order stored step files have them.

#include "model/Records.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/Seams.h"
#include "ui/core/StepOp.h"
#include "ui/core/ViewPane.h"

#include <QString>

#include <cstdint>
#include <optional>

enum class MasterdataMode : std::int32_t;

// What a step records beside its operation: the arguments JSON, the summary line and whether the
// step's root (the page's, or the masterdata tabs' without a page) is pictured.
struct StepArgs {
    QString json;
    QString summary;
    bool picture = true;
};

class StepLog {
public:
    explicit StepLog(ISessionLog& session) : session_(session) {}
    StepLog(const StepLog&) = delete;
    StepLog& operator=(const StepLog&) = delete;

    // One step; `page` fingerprints it (null for a masterdata step). Nothing is written while the
    // program itself makes the change (Quiet).
    void Log(StepOp op, const LayoutPage* page, const StepArgs& args);
    // Keeps the log quiet while the program makes changes no single user step makes (a layout
    // file applied to its page): the file's own step stands for them.
    [[nodiscard]] ScopedFlag Quiet() { return ScopedFlag(quiet_); }
    bool IsQuiet() const { return quiet_; }

private:
    ISessionLog& session_;
    bool quiet_ = false;
};

// --- the arguments of each operation ---
StepArgs NewLayoutStep(const PageDocument& page);
StepArgs CloseLayoutStep(const PageDocument& page);
// file: the name the session bundle keeps the workbook under.
StepArgs SaveLayoutStep(const PageDocument& page, const QString& file);
StepArgs OpenLayoutStep(const PageDocument& page, const QString& file);
StepArgs QuantityStep(const PageDocument& page, std::int32_t moldIndex);
StepArgs ArmStep(const PageDocument& page, std::int32_t armIndex);
StepArgs MoldSpecStep(const PageDocument& page, std::int32_t moldIndex);
StepArgs MoldColorStep(const PageDocument& page, std::int32_t moldIndex);
// The clearance alternative shown: its index in the Clearance choice.
StepArgs ClearanceChoiceStep(const PageDocument& page);
// A copy dragged within the pane; the replay's own moves may leave out where it came from.
StepArgs MoveRectStep(const PageDocument& page, ViewPane pane, const std::optional<PlacedMold>& from,
                      const PlacedMold& to);
StepArgs CrossArmStep(const PageDocument& page, ViewPane source, ViewPane target, const PlacedMold& from,
                      const PlacedMold& to);
StepArgs RotateRectStep(const PageDocument& page, ViewPane pane, const PlacedMold& from,
                        const PlacedMold& to);
StepArgs UndoStep(const PageDocument& page);
StepArgs RedoStep(const PageDocument& page);
// The 3D camera as it stands, under the gesture's summary; a wheel's zoom is not pictured.
StepArgs ViewStep(const PageDocument& page, const QString& summary, bool picture = true);
StepArgs ResetViewStep(const PageDocument& page);
StepArgs PlayStep(const PageDocument& page);
StepArgs PauseStep(const PageDocument& page);
StepArgs SimStepStep(const LayoutPage& page);
StepArgs SimSpeedStep(const PageDocument& page);
StepArgs MasterdataModeStep(MasterdataMode mode);
StepArgs MasterdataRowStep(MasterdataMode mode, std::int32_t index);
// A plain value (weight, count) as the box shows it, with the box's decimals.
StepArgs MasterdataValueStep(MasterdataMode mode, std::int32_t index, std::int32_t field, double value,
                             std::int32_t decimals);
// A length in the unit the box showed, with that unit's decimals (a replay in another unit
// converts it): "value":2650,"unit":"mm".
StepArgs MasterdataLengthStep(MasterdataMode mode, std::int32_t index, std::int32_t field, Length value,
                              LengthUnit unit);
// A riser list as the text the box took, in the unit it showed: "value":"250/600","unit":"mm".
StepArgs MasterdataRiserStep(MasterdataMode mode, std::int32_t index, std::int32_t field, const QString& text,
                             LengthUnit unit);
// The tabs' Save, once the question was answered and the workbook written.
StepArgs MasterdataSaveStep(MasterdataMode mode);
StepArgs MasterdataPreviewStep(MasterdataMode mode, float angleH, float angleV);
