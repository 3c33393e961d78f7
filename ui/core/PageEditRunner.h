#pragma once
// The one way a page changes. Every page command runs through Run under its row of the command
// table: its gate is asked before anything changes, a copy held in a 2D pane is ended as the row
// says (a release logs its MoveRect first), the change is made with its own refresh, and its step is
// logged. No handler has to remember any of these.

#include "ui/core/LayoutPage.h"
#include "ui/core/PageCommands.h"
#include "ui/core/StepLog.h"

#include <cstdint>

class ISessionLog;
class PagePipeline;
class PageStore;

class PageEditRunner final : public IPageEditRunner {
public:
    PageEditRunner(PageStore& pages, PagePipeline& pipeline, StepLog& steps, ISessionLog& session);
    PageEditRunner(const PageEditRunner&) = delete;
    PageEditRunner& operator=(const PageEditRunner&) = delete;

    bool Run(PageCommand command, std::int32_t layoutId, const Apply& apply, const Step& step) override;

    // The copy drag's end as its button's release ends it on `side`'s pane: a MoveRect step when the
    // copy moved (a note when it was blocked and stayed), then the edit recorded.
    void ReleaseCopy(LayoutPage& page, SpiderSide side);
    // Records the page's shown layout as a hand edit (when it changed) and shows it.
    void PushEditHistory(LayoutPage& page);
    // A refused edit: its reason leads the status line and, with a note prefix, the replay log.
    void Refuse(LayoutPage& page, const QString& reason, const char* notePrefix);

private:
    void EndHeldCopy(LayoutPage& page, HeldCopy rule);

    PageStore& pages_;
    PagePipeline& pipeline_;
    StepLog& steps_;
    ISessionLog& session_;
};
