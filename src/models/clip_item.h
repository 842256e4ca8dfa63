#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "models/enum_table.h"
#include "models/id_generator.h"
#include "models/json_util.h"

namespace pellorin {

// Export state of a clip; never saved.
enum class ClipStatus { idle, queued, running, complete, failed, skipped };

enum class ClipRotation { none, clockwise90, counterClockwise90, rotate180 };

enum class ClipFrameRateMode { defaultRate, custom, motionInterpolation };

// Motion search of the minterpolate filter; the FFmpeg name is its "me" value.
enum class ClipMotionEstimationAlgorithm {
    exhaustiveSearch,
    unevenMultiHexagon,
    epzs,
    hexagon,
    diamond,
    threeStep,
    twoDimensionalLogarithmic,
    newThreeStep,
    fourStep,
};

// Easing of the movement from a reframe point to the next one.
enum class ReframeEasing { linear, easeIn, easeOut, easeInOut };

// The aspect lock of the standard crop.
enum class CropAspectRatioMode {
    unlocked,
    ratio16x9,
    ratio9x16,
    ratio4x3,
    ratio3x2,
    ratio1x1,
    ratio21x9,
    ratio235x1,
    custom,
};

template <>
struct EnumTraits<ClipStatus> {
    using E = EnumEntry<ClipStatus>;
    static constexpr std::array entries{
        E{ClipStatus::idle, "idle", "Idle"},          E{ClipStatus::queued, "queued", "Queued"},
        E{ClipStatus::running, "running", "Running"}, E{ClipStatus::complete, "complete", "Complete"},
        E{ClipStatus::failed, "failed", "Failed"},    E{ClipStatus::skipped, "skipped", "Skipped"},
    };
};

template <>
struct EnumTraits<ClipRotation> {
    using E = EnumEntry<ClipRotation>;
    static constexpr std::array entries{
        E{ClipRotation::none, "none"},
        E{ClipRotation::clockwise90, "clockwise90"},
        E{ClipRotation::counterClockwise90, "counterClockwise90"},
        E{ClipRotation::rotate180, "rotate180"},
    };
};

template <>
struct EnumTraits<ClipFrameRateMode> {
    using E = EnumEntry<ClipFrameRateMode>;
    static constexpr std::array entries{
        E{ClipFrameRateMode::defaultRate, "defaultRate"},
        E{ClipFrameRateMode::custom, "custom"},
        E{ClipFrameRateMode::motionInterpolation, "motionInterpolation"},
    };
};

template <>
struct EnumTraits<ClipMotionEstimationAlgorithm> {
    using A = ClipMotionEstimationAlgorithm;
    using E = EnumEntry<A>;
    static constexpr std::array entries{
        E{A::exhaustiveSearch, "exhaustiveSearch", {}, "esa"},
        E{A::unevenMultiHexagon, "unevenMultiHexagon", {}, "umh"},
        E{A::epzs, "epzs", {}, "epzs"},
        E{A::hexagon, "hexagon", {}, "hexbs"},
        E{A::diamond, "diamond", {}, "ds"},
        E{A::threeStep, "threeStep", {}, "tss"},
        E{A::twoDimensionalLogarithmic, "twoDimensionalLogarithmic", {}, "tdls"},
        E{A::newThreeStep, "newThreeStep", {}, "ntss"},
        E{A::fourStep, "fourStep", {}, "fss"},
    };
};

template <>
struct EnumTraits<ReframeEasing> {
    using E = EnumEntry<ReframeEasing>;
    static constexpr std::array entries{
        E{ReframeEasing::linear, "linear"},
        E{ReframeEasing::easeIn, "easeIn"},
        E{ReframeEasing::easeOut, "easeOut"},
        E{ReframeEasing::easeInOut, "easeInOut"},
    };
};

template <>
struct EnumTraits<CropAspectRatioMode> {
    using M = CropAspectRatioMode;
    using E = EnumEntry<M>;
    static constexpr std::array entries{
        E{M::unlocked, "unlocked"},   E{M::ratio16x9, "ratio16x9"},   E{M::ratio9x16, "ratio9x16"},
        E{M::ratio4x3, "ratio4x3"},   E{M::ratio3x2, "ratio3x2"},     E{M::ratio1x1, "ratio1x1"},
        E{M::ratio21x9, "ratio21x9"}, E{M::ratio235x1, "ratio235x1"}, E{M::custom, "custom"},
    };
};

// The preset terms of an aspect-ratio mode; unlocked and custom have none
// (custom uses the clip's own width and height).
struct CropAspectRatioModeInfo {
    std::optional<int> presetWidth;
    std::optional<int> presetHeight;

    static constexpr CropAspectRatioModeInfo of(CropAspectRatioMode mode)
    {
        switch (mode) {
            case CropAspectRatioMode::ratio16x9:
                return {16, 9};
            case CropAspectRatioMode::ratio9x16:
                return {9, 16};
            case CropAspectRatioMode::ratio4x3:
                return {4, 3};
            case CropAspectRatioMode::ratio3x2:
                return {3, 2};
            case CropAspectRatioMode::ratio1x1:
                return {1, 1};
            case CropAspectRatioMode::ratio21x9:
                return {21, 9};
            case CropAspectRatioMode::ratio235x1:
                return {235, 100};
            case CropAspectRatioMode::unlocked:
            case CropAspectRatioMode::custom:
                break;
        }
        return {};
    }
};

// A key position of the portrait crop, relative to the clip's start.
class ReframePoint {
public:
    struct Fields {
        QString id;
        std::chrono::microseconds time{0};
        double x = 0.5;  // 0 left end of the travel, 1 right end
        ReframeEasing easing = ReframeEasing::easeInOut;
        bool locked = false;  // the fixed start point
        bool operator==(const Fields&) const = default;
    };
    struct Patch {
        std::optional<std::chrono::microseconds> time;
        std::optional<double> x;
        std::optional<ReframeEasing> easing;
        std::optional<bool> locked;
    };

    ReframePoint() = default;
    explicit ReframePoint(Fields fields) : m(std::move(fields)) {}

    const QString& id() const { return m.id; }
    std::chrono::microseconds time() const { return m.time; }
    double x() const { return m.x; }
    ReframeEasing easing() const { return m.easing; }
    bool locked() const { return m.locked; }

    // Keeps the id; a negative time becomes zero and x is normalised again.
    ReframePoint copyWith(const Patch& patch) const;

    Json toJson() const;
    static ReframePoint fromJson(const Json& value);

    // Non-finite gives 0.5, else clamped to 0..1.
    static double normalizedX(double x);

    bool operator==(const ReframePoint&) const = default;

private:
    Fields m;
};

// A clip's picture and timing settings.
class ClipTransformSettings {
public:
    struct Fields {
        bool flipHorizontal = false;
        bool flipVertical = false;
        ClipRotation rotation = ClipRotation::none;
        ClipFrameRateMode frameRateMode = ClipFrameRateMode::defaultRate;
        std::optional<double> customFrameRate;
        ClipMotionEstimationAlgorithm motionEstimationAlgorithm = ClipMotionEstimationAlgorithm::exhaustiveSearch;
        int cropLeft = 0;  // source pixels of the unrotated frame
        int cropRight = 0;
        int cropTop = 0;
        int cropBottom = 0;
        bool cropEnabled = false;
        CropAspectRatioMode cropAspectRatioMode = CropAspectRatioMode::unlocked;
        int cropAspectRatioWidth = 16;
        int cropAspectRatioHeight = 9;
        bool motionCropEnabled = false;
        QList<ReframePoint> reframePoints;
        bool outputResolutionOverrideEnabled = false;
        bool outputResolutionAspectLocked = true;
        std::optional<int> outputWidth;
        std::optional<int> outputHeight;
        bool operator==(const Fields&) const = default;
    };
    struct Patch {
        std::optional<bool> flipHorizontal;
        std::optional<bool> flipVertical;
        std::optional<ClipRotation> rotation;
        std::optional<ClipFrameRateMode> frameRateMode;
        std::optional<double> customFrameRate;
        std::optional<ClipMotionEstimationAlgorithm> motionEstimationAlgorithm;
        std::optional<int> cropLeft;
        std::optional<int> cropRight;
        std::optional<int> cropTop;
        std::optional<int> cropBottom;
        std::optional<bool> cropEnabled;
        std::optional<CropAspectRatioMode> cropAspectRatioMode;
        std::optional<int> cropAspectRatioWidth;
        std::optional<int> cropAspectRatioHeight;
        std::optional<bool> motionCropEnabled;
        std::optional<QList<ReframePoint>> reframePoints;
        std::optional<bool> outputResolutionOverrideEnabled;
        std::optional<bool> outputResolutionAspectLocked;
        std::optional<int> outputWidth;
        std::optional<int> outputHeight;
        bool clearCustomFrameRate = false;
        bool clearReframePoints = false;
        bool clearOutputResolution = false;  // both sizes; the switch stays
    };

    static constexpr int minAspectTerm = 1;
    static constexpr int maxAspectTerm = 999;
    static constexpr int minOutputSize = 16;
    static constexpr int maxOutputSize = 8192;

    ClipTransformSettings() = default;
    explicit ClipTransformSettings(Fields fields) : m(std::move(fields)) {}

    // The all-defaults value shared by every new clip.
    static const ClipTransformSettings& defaults();

    bool flipHorizontal() const { return m.flipHorizontal; }
    bool flipVertical() const { return m.flipVertical; }
    ClipRotation rotation() const { return m.rotation; }
    ClipFrameRateMode frameRateMode() const { return m.frameRateMode; }
    std::optional<double> customFrameRate() const { return m.customFrameRate; }
    ClipMotionEstimationAlgorithm motionEstimationAlgorithm() const { return m.motionEstimationAlgorithm; }
    int cropLeft() const { return m.cropLeft; }
    int cropRight() const { return m.cropRight; }
    int cropTop() const { return m.cropTop; }
    int cropBottom() const { return m.cropBottom; }
    bool cropEnabled() const { return m.cropEnabled; }
    CropAspectRatioMode cropAspectRatioMode() const { return m.cropAspectRatioMode; }
    int cropAspectRatioWidth() const { return m.cropAspectRatioWidth; }
    int cropAspectRatioHeight() const { return m.cropAspectRatioHeight; }
    bool motionCropEnabled() const { return m.motionCropEnabled; }
    const QList<ReframePoint>& reframePoints() const { return m.reframePoints; }
    bool outputResolutionOverrideEnabled() const { return m.outputResolutionOverrideEnabled; }
    bool outputResolutionAspectLocked() const { return m.outputResolutionAspectLocked; }
    std::optional<int> outputWidth() const { return m.outputWidth; }
    std::optional<int> outputHeight() const { return m.outputHeight; }

    // Every field is taken from the patch or kept, then the value rules run
    // over the whole result.
    ClipTransformSettings copyWith(const Patch& patch) const;

    bool hasCrop() const;
    bool hasFrameRateOverride() const;
    bool hasTransform() const;

    Json toJson() const;
    static ClipTransformSettings fromJson(const Json& value);

    bool operator==(const ClipTransformSettings&) const = default;

private:
    Fields m;
};

// One range of the loaded media that becomes an output.
class ClipItem {
public:
    struct Fields {
        QString id;
        std::chrono::microseconds start{0};
        std::chrono::microseconds end{0};
        QString name;
        bool enabled = true;
        ClipStatus status = ClipStatus::idle;
        double progress = 0.0;
        QString message;
        std::optional<QString> outputPath;
        std::optional<QString> outputFileNameOverride;
        ClipTransformSettings transform = ClipTransformSettings::defaults();
        bool operator==(const Fields&) const = default;
    };
    struct Patch {
        std::optional<QString> id;
        std::optional<std::chrono::microseconds> start;
        std::optional<std::chrono::microseconds> end;
        std::optional<QString> name;
        std::optional<bool> enabled;
        std::optional<ClipStatus> status;
        std::optional<double> progress;
        std::optional<QString> message;
        std::optional<QString> outputPath;
        std::optional<QString> outputFileNameOverride;
        std::optional<ClipTransformSettings> transform;
        bool clearOutputPath = false;  // wins over outputPath
    };

    ClipItem() = default;
    explicit ClipItem(Fields fields) : m(std::move(fields)) {}

    const QString& id() const { return m.id; }
    std::chrono::microseconds start() const { return m.start; }
    std::chrono::microseconds end() const { return m.end; }
    const QString& name() const { return m.name; }
    bool enabled() const { return m.enabled; }
    ClipStatus status() const { return m.status; }
    double progress() const { return m.progress; }
    const QString& message() const { return m.message; }
    const std::optional<QString>& outputPath() const { return m.outputPath; }
    const std::optional<QString>& outputFileNameOverride() const { return m.outputFileNameOverride; }
    const ClipTransformSettings& transform() const { return m.transform; }

    // Replaces the given fields; checks nothing.
    ClipItem copyWith(const Patch& patch) const;

    // end - start, saturated to the 64-bit range; may be negative.
    std::chrono::microseconds duration() const;
    bool hasValidRange() const { return m.end > m.start; }

    // The export state is not written.
    Json toJson() const;
    // A clip without an id gets a fresh one; the export state starts idle.
    static ClipItem fromJson(const Json& value);

    bool operator==(const ClipItem&) const = default;

private:
    Fields m;
};

// The clip's reframe point with that id.
std::optional<ReframePoint> findReframePoint(const ClipItem& clip, const QString& id);

// Reads an array of clip objects, in order; other elements are skipped and
// null gives no clips. A clip without an id, or whose id repeats one read
// before it, gets a fresh id from `freshId` that no clip of the array uses.
QList<ClipItem> clipsFromJson(const Json& values, const std::function<QString()>& freshId = nextId);
Json clipsToJson(const QList<ClipItem>& clips);

}  // namespace pellorin
