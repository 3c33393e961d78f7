/*
 * Checks the greedy placing of labels: they are taken in a given order, and each gets the first of
 * its candidate areas that keeps clear of the reserved areas and of the labels placed before it.
 * SpaceLabels answers with the index of the chosen area for each label, or -1 for one left out.
 * SpaceSingleLabels takes one area per label and answers with printed or not.
 */
#include "model/LabelSpacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::size_t> InOrder(std::size_t n)
{
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    return order;
}

}  // namespace

TEST(LabelSpacing, EachLabelTakesItsFirstFreeAreaOrIsLeftOut)
{
    struct Case {
        const char* what;
        std::vector<std::vector<QRectF>> choices;
        std::vector<std::size_t> order;
        std::vector<QRectF> reserved;
        std::vector<std::int32_t> chosen;
    };
    const QRectF a(0, 0, 40, 20);
    const QRectF overA(30, 10, 40, 20);  // meets a
    const QRectF clear(100, 0, 40, 20);
    const QRectF besideA(41.5, 0, 40, 20);  // 1.5 px from a
    const QRectF touchingA(40.5, 0, 40, 20);  // half a pixel from a
    const Case cases[] = {
        {"apart", {{a}, {clear}}, {0, 1}, {}, {0, 0}},
        {"the first in order wins", {{a}, {overA}}, {0, 1}, {}, {0, -1}},
        {"order, not index, decides", {{a}, {overA}}, {1, 0}, {}, {-1, 0}},
        {"a shorter text where the full one meets", {{a}, {overA, clear}}, {0, 1}, {}, {0, 1}},
        {"the full text where it is free", {{a}, {clear, overA}}, {0, 1}, {}, {0, 0}},
        {"a gap of more than a pixel is apart", {{a}, {besideA}}, {0, 1}, {}, {0, 0}},
        {"closer than a pixel meets", {{a}, {touchingA}}, {0, 1}, {}, {0, -1}},
        {"a reserved text keeps labels off", {{overA}, {clear}}, {0, 1}, {a}, {-1, 0}},
        {"a label left out of the order is not printed", {{a}, {clear}}, {1}, {}, {-1, 0}},
        {"an index past the labels and a repeat are ignored", {{a}, {clear}}, {5, 0, 0, 1}, {}, {0, 0}},
        {"no area, or an empty one, is not printed", {{}, {QRectF()}, {a}}, {0, 1, 2}, {}, {-1, -1, 0}},
        {"a label left out takes no room",
         {{a}, {overA}, {QRectF(65, 0, 20, 20)}},
         {0, 1, 2},
         {},
         {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 1.0 is the least gap in pixels. Results are indexed by label, not by place in the
        // order: with order {1, 0}, overA is placed first and a is then refused, which gives {-1,
        // 0}.
        EXPECT_EQ(SpaceLabels(c.choices, c.order, 1.0, c.reserved), c.chosen);
    }
}

TEST(LabelSpacing, NoTwoPrintedLabelsMeetInACrowd)
{
    // Forty labels 60 x 14 on a 10 px grid: the printed ones never meet, and a row of labels
    // spaced wider than they are keeps every one.
    std::vector<QRectF> crowd;
    for (int i = 0; i < 40; ++i)
        crowd.emplace_back((i % 8) * 10.0, (i / 8) * 10.0, 60, 14);
    const std::vector<bool> printed = SpaceSingleLabels(crowd, InOrder(crowd.size()));
    int kept = 0;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        kept += printed[i];
        for (std::size_t j = i + 1; j < crowd.size(); ++j) {
            EXPECT_FALSE(printed[i] && printed[j] && crowd[i].intersects(crowd[j])) << i << " " << j;
        }
    }
    // Leaving out every label would also satisfy the pair loop, so a lower bound is needed. Label
    // 0 spans x 0 to 60 and label 7 starts at x 70, so two can be printed.
    EXPECT_GE(kept, 2);

    std::vector<QRectF> row;
    // A step of 70 px leaves 10 px between neighbours 60 px wide.
    for (int i = 0; i < 10; ++i)
        row.emplace_back(i * 70.0, 0, 60, 14);
    EXPECT_EQ(SpaceSingleLabels(row, InOrder(row.size())), std::vector<bool>(row.size(), true));
}
