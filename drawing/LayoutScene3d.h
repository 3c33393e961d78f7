#pragma once
// The 3D view of one layout: the arm's rotation envelope as a wireframe, the spider discs with
// their visual image, the arm structure, every placed copy as a shaded solid, red corner dots on
// copies that leave the envelope, and the annotations. The whole scene is rebuilt from the data on
// every paint and painted with the painter's algorithm: far side, spiders and structure, near side.
//
// A window pane fills Scene3dOptions from its page (view angles, zoom, simulation angles, whether
// the 3D pane is the active pane, the run's language and the display unit) and calls
// DrawLayout3dScene with the page's result, molds and selected arm (none when no arm is chosen).

#include "drawing/Scene3dAnnotations.h"
#include "drawing/Scene3dLayers.h"
#include "drawing/Scene3dMolds.h"
#include "drawing/Scene3dProjection.h"
#include "model/ArmGeometry.h"
#include "model/ArmStructure3d.h"
#include "model/DisplayText.h"
#include "model/LayoutResult.h"
#include "model/Length.h"
#include "model/Records.h"

#include <QSize>
#include <QString>

#include <optional>
#include <span>
#include <vector>

class Canvas;
class QPainter;

struct Scene3dOptions {
    float viewAngleH = 45.0f;  // degrees; a value that is not finite or absurd draws with the default
    float viewAngleV = 25.0f;
    float viewZoom = 1.0f;  // outside 0.01 .. 100 (or not finite) draws at 1
    float simMajorDeg = 0.0f;  // simulation spin about z; not finite or absurd counts as 0
    float simMinorDeg = 0.0f;  // simulation tilt about x
    bool active = false;  // the 3D pane is the page's active pane: an orange frame
    UiLanguage language = UiLanguage::English;
    LengthUnit unit = LengthUnit::Millimetre;
    QString dataFolder;  // where the spider visual files are looked up first
    bool spiderVisuals = true;  // false paints the discs without images

    bool operator==(const Scene3dOptions&) const = default;
};

// What to draw. The arm is the page's selected arm, or none.
struct Scene3dData {
    const LayoutResult& result;
    std::span<const MoldRecord> molds;
    const ArmModel* arm = nullptr;
};

// The camera that fits a scene of bounding radius rb into a view, less margins, then zoomed.
View3d FitView3d(float viewWidth, float viewHeight, double boundingRadius, float zoom, float angleH,
                 float angleV);

// Everything one paint draws, built before anything is painted. Points into the data's result.
struct Scene3d {
    enum class Kind { Background, NoArm, Scene };
    Kind kind = Kind::Scene;
    float width = 1.0f;  // Wc
    float height = 1.0f;  // Hc
    Scene3dOptions options;  // with unusable values replaced by the defaults
    SceneFrame3d frame;
    const ArmModel* arm = nullptr;
    ArmModel armR;  // the arm carrying the result's riser
    bool offset = false;
    double R = 0.0;
    double Renv = 0.0;
    double D = 0.0;
    double T = 0.0;  // the structure's disc thickness
    OffsetArmEnvelope env;
    ArmStructure3d structure;
    double boundingRadius = 1.0;
    std::vector<CopyState3d> copies;
    std::vector<Face3d> upperDisc;
    std::vector<Face3d> lowerDisc;
    Face3d discFace;
    bool hasDiscFace = false;
    std::vector<Face3d> structureFaces;
    std::vector<Face3d> farPost;
    std::vector<Face3d> nearPost;
    std::vector<FaceGroup3d> upperGroups;
    std::vector<FaceGroup3d> lowerGroups;
    std::vector<Face3d> upperMoldFaces;  // merged and sorted
    std::vector<Face3d> lowerMoldFaces;
    std::vector<CornerMarker3d> upperMarkers;
    std::vector<CornerMarker3d> lowerMarkers;
    std::vector<SceneLabel3d> upperLabels;
    std::vector<SceneLabel3d> lowerLabels;
    std::optional<RiserTag3d> riserTag;
    bool silhouette = false;  // the straight arm's envelope sphere outline
    std::vector<WireLine3d> wires;
};

// A copy's solid, its corner dots and its label, appended to the side's lists.
struct SideLists3d {
    std::vector<FaceGroup3d>& groups;
    std::vector<CornerMarker3d>& markers;
    std::vector<SceneLabel3d>& labels;
};
void AddCopyToScene3d(const Scene3d& scene, const CopyState3d& copy, std::span<const MoldRecord> molds,
                      SideLists3d side);
// Whether the viewer sees some of the copy: not every part of it lies behind a spider disc (from
// above the lower spider's copies hide under the discs, from below the upper ones).
bool CopySeen3d(const Scene3d& scene, const CopyState3d& copy);

Scene3d BuildLayoutScene3d(QSize size, const Scene3dData& data, const Scene3dOptions& options);
void PaintLayoutScene3d(Canvas& canvas, const Scene3d& scene, const Scene3dData& data);

// Builds and paints; a pane of a few pixels gets its white background only, no arm the message.
void DrawLayout3dScene(QPainter& painter, QSize size, const Scene3dData& data, const Scene3dOptions& options);
// The same pixels, painted straight into `painter` on the calling thread (which may be any thread).
void DrawLayout3dSceneOnThisThread(QPainter& painter, QSize size, const Scene3dData& data,
                                   const Scene3dOptions& options);
