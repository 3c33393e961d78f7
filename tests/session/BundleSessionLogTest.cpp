#include "SessionTestSupport.h"

#include "session/BundleSessionLog.h"
#include "session/StateJson.h"
#include "tests/ui/support/UiTestDoubles.h"

#include <QWindow>

using namespace hvtest;

namespace {

// A view host whose controls have pictures; it remembers which ones were asked for.
class PictureHost : public RecordingViewHost {
public:
    std::vector<ControlRef> grabbed;
    ControlPicture GrabControlPicture(const ControlRef& control) override
    {
        grabbed.push_back(control);
        // The control is noted at the request, while the bytes are made only when the returned
        // function is called.
        return [] { return PngBytes(5, 3); };
    }
};

}  // namespace

// The controller's seam: the page's state JSON is built from the page, the picture comes from
// the view host, the form's application state ends the session.
TEST(BundleSessionLog, StepsCarryThePageStateAndTheControlPicture)
{
    EnsureGuiApplication();
    SessionSandbox box;
    BundleSessionLog session(box.Context());
    PictureHost host;
    QWindow window;
    window.resize(640, 480);
    session.SetViewHost(&host);
    session.SetDisplayWindow([&window] { return &window; });

    LayoutPage page;
    page.layoutId = 1;
    page.layoutName = QStringLiteral("Layout 1");
    page.quantities = {0, 2};
    const ControlRef quantityBox{ControlKind::QuantityBox, 1, 1, 0};

    session.LogUiOp(StepOp::SetQty, QString(), QStringLiteral("before"), quantityBox, &page);
    EXPECT_TRUE(host.grabbed.empty());  // no session yet: nothing is asked for

    session.StartSession(
        SessionStart{QStringLiteral("T"), QStringLiteral("Boot"), QString(), kBundleKindMasterdata, true});
    session.LogDisplayEnv();
    session.LogUiOp(StepOp::SetQty, QStringLiteral(R"({"moldIndex":1,"qty":2})"), QStringLiteral("Set qty"),
                    quantityBox, &page);
    // An empty control reference and a null page: no picture is requested and the state is written
    // as {}.
    session.LogUiOp(StepOp::SelectMasterdataMode, QStringLiteral(R"({"mode":"arms"})"),
                    QStringLiteral("Select masterdata mode"), ControlRef{}, nullptr);
    // A file that does not exist is not taken into the bundle, so its path comes back unchanged.
    EXPECT_EQ(session.RegisterBundleOutput(box.root + QStringLiteral("/none.xlsx"), kBundleKindLayoutSave),
              box.root + QStringLiteral("/none.xlsx"));
    session.LogReplayNote(QStringLiteral("note"));

    MainFormState form;
    form.MasterdataPath = QStringLiteral("/plant/data/wepz/masterdata.xlsx");
    const std::vector<LayoutPage> pages{page};
    session.EndSession(form, pages, 1, QString());
    // The second end must add no record; the last one keeps index 1 from the first call.
    session.EndSession(form, pages, -1, QString());

    EXPECT_EQ(host.grabbed, std::vector<ControlRef>{quantityBox});
    const QString bundle = session.Log().State().bundleDir;
    // Start is step 1 and the display record step 2, so this step is 0003; the call before the
    // start used no number.
    EXPECT_EQ(ReadFile(bundle + QStringLiteral("/shots/0003_UiOp_SetQty.png")), PngBytes(5, 3).toStdString());
    EXPECT_EQ(QDir(bundle + QStringLiteral("/shots")).entryList(QDir::Files).size(), 1);

    QStringList records;
    for (const QString& line : LogLines(bundle + u'/' + kReplayLogFileName)) {
        if (!line.startsWith(QStringLiteral("# ")))
            records << line;
    }
    // Start, display, two operations and end; the replay note is not counted as a step.
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(ParseObject(records[1])
                  .value(QStringLiteral("display"))
                  .toObject()
                  .value(QStringLiteral("client"))
                  .toObject(),
              ParseObject(QStringLiteral(R"({"width":640,"height":480})")));
    // The trailing comma shows that the page's JSON is the whole value, embedded as an object and
    // not as a quoted string.
    EXPECT_TRUE(
        records[2].contains(QStringLiteral(",\"stateFingerprint\":") + BuildLayoutStateJson(page) + u','));
    EXPECT_TRUE(records[3].contains(QStringLiteral(R"("args":{"mode":"arms"},"stateFingerprint":{},)")));
    EXPECT_TRUE(records[4].endsWith(QStringLiteral(",\"stateFingerprint\":")
                                    + BuildAppStateJson(form, pages, 1) + u'}'));
}
