#pragma once
// Spider visual images: the picture of an arm's spider that the painters lay under the molds.
// A picture is looked up by candidate names, each first as a PNG file in the data folder's
// "spider_visuals" folder, then as an image compiled into the program; every answer, picture or
// miss, is cached for the rest of the run. File names are matched in lower case.

#include "model/Records.h"

#include <QImage>
#include <QString>
#include <QStringList>

// The picture for the arm, or nullptr. The image stays valid until ResetSpiderVisualCaches.
// An empty data folder skips the files. A file or resource that is not a readable PNG, or whose
// picture is empty or larger than kMaxSpiderVisualSide on a side, counts as a miss. A file's
// picture larger than kMaxUserVisualSide on a side is scaled down smoothly to that size, keeping
// its aspect; the compiled-in pictures are used as they are.
const QImage* LoadSpiderVisual(const ArmModel& arm, const QString& dataFolder);

// Whether the picture LoadSpiderVisual handed out came from a file of the data folder. Such a
// user's picture is cut to the spider disc when painted; the built-in pictures are drawn for the
// disc (their clamps reach over its rim) and are painted whole.
bool IsUserSpiderVisual(const QImage* visual);

// The model text reduced to a-z, 0-9 and "_" ("Arm 2600-B" gives "arm2600_b").
QString SpiderVisualModelToken(const QString& model);
// "spider_<token>_<straight|offsetarm>.png", "spider_<token>.png", "spider_<diameter mm>.png",
// leaving out those without a token or a diameter.
QStringList SpiderVisualCandidates(const ArmModel& arm);
// The name an image is compiled in under: "HALVORSETT_VISUAL_" + the candidate in upper case
// with every other character written as "_".
QString SpiderVisualResourceName(const QString& candidate);
// Where the compiled-in image of that name is found (a Qt resource path).
QString SpiderVisualResourcePath(const QString& resourceName);

inline constexpr int kMaxSpiderVisualSide = 4096;
inline constexpr int kMaxUserVisualSide = 1024;

// Forgets every cached picture and miss; for tests. Invalidates every image handed out.
void ResetSpiderVisualCaches();
// How many files and resources were read since the last reset (a cache hit reads nothing).
int SpiderVisualLoadCount();
