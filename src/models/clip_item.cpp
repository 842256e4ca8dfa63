/*
 * Implements the clip model: reframe points, a clip's transform settings, clips, and their JSON
 * form. Reading goes downward, with clipsFromJson calling ClipItem::fromJson, then
 * ClipTransformSettings::fromJson, then ReframePoint::fromJson, and each level puts a default in
 * place of a missing key. The transform's value rules live in normalized and run after both
 * reading and ClipTransformSettings::copyWith, so every transform built in this file has them
 * applied. Ids that repeat are replaced at two levels, using nextId for reframe points within a
 * clip and the caller's generator for clips within an array.
 */
#include "models/clip_item.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QSet>
#include <QtNumeric>

#include "models/time_arithmetic.h"

namespace pellorin {

using std::chrono::microseconds;

namespace {

// Narrows a 64-bit value to int by saturation, so 3,000,000,000 becomes 2,147,483,647 instead of
// wrapping.
int saturatedInt(qint64 value)
{
    return int(clampValue<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The clamp happens in 64 bits before narrowing: 5,000 with bounds 1..999 gives 999, and a value
// beyond the int range cannot wrap into the bounds.
int clampedInt(qint64 value, int low, int high)
{
    return int(clampValue<qint64>(value, low, high));
}

// Absent stays absent, while a present size is brought into 16..8192, so 10 gives 16 and 10,000
// gives 8,192.
std::optional<int> clampedSize(std::optional<qint64> value)
{
    if (!value) return std::nullopt;
    return clampedInt(*value, ClipTransformSettings::minOutputSize, ClipTransformSettings::maxOutputSize);
}

// Turns an absent size into JSON null, so the key is written either way.
Json fromOptionalInt(std::optional<int> value)
{
    return value ? Json(*value) : Json(nullptr);
}

// The value rules shared by the reader and copyWith.
ClipTransformSettings::Fields normalized(ClipTransformSettings::Fields f)
{
    // A rate that is zero, negative, NaN or infinite is dropped, and 29.97 is kept; the mode
    // itself is left alone.
    if (f.customFrameRate && !(std::isfinite(*f.customFrameRate) && *f.customFrameRate > 0)) {
        f.customFrameRate.reset();
    }
    // Negative edges become 0; no upper bound applies, since the frame size is not known here.
    f.cropLeft = std::max(f.cropLeft, 0);
    f.cropRight = std::max(f.cropRight, 0);
    f.cropTop = std::max(f.cropTop, 0);
    f.cropBottom = std::max(f.cropBottom, 0);
    // A term of 0 becomes 1 and 1,200 becomes 999, which keeps a ratio such as 16:9 from ever
    // having a zero term.
    f.cropAspectRatioWidth =
        clampedInt(f.cropAspectRatioWidth, ClipTransformSettings::minAspectTerm, ClipTransformSettings::maxAspectTerm);
    f.cropAspectRatioHeight =
        clampedInt(f.cropAspectRatioHeight, ClipTransformSettings::minAspectTerm, ClipTransformSettings::maxAspectTerm);
    // A stable sort keeps points that share a time in their previous relative order.
    std::stable_sort(f.reframePoints.begin(), f.reframePoints.end(),
                     [](const ReframePoint& a, const ReframePoint& b) { return a.time() < b.time(); });
    // Run again because copyWith can hand in any int.
    f.outputWidth = clampedSize(f.outputWidth);
    f.outputHeight = clampedSize(f.outputHeight);
    return f;
}

}  // namespace

// ---- ReframePoint ----

double ReframePoint::normalizedX(double x)
{
    // Infinite or NaN input gives the centre 0.5; -0.2 gives 0 and 1.4 gives 1.
    return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.5;
}

ReframePoint ReframePoint::copyWith(const Patch& patch) const
{
    // Starting from the current fields keeps the id, which Patch cannot change.
    Fields f = m;
    // Clamping applies even when the patch has no time, so an older negative time is also raised
    // to 0.
    f.time = std::max(patch.time.value_or(m.time), microseconds(0));
    f.x = normalizedX(patch.x.value_or(m.x));
    f.easing = patch.easing.value_or(m.easing);
    f.locked = patch.locked.value_or(m.locked);
    return ReframePoint(std::move(f));
}

Json ReframePoint::toJson() const
{
    Json j = Json::object();
    j["id"] = json::fromText(m.id);
    // The time is written in milliseconds, matching the "timeMs" key that fromJson reads.
    j["timeMs"] = json::toMilliseconds(m.time);
    j["x"] = json::fromNumber(m.x);
    j["easing"] = json::fromEnum(m.easing);
    j["locked"] = m.locked;
    return j;
}

ReframePoint ReframePoint::fromJson(const Json& value)
{
    const Json& obj = json::requireObject(value, "reframe point");
    // A missing time counts as 0.
    const microseconds time = json::milliseconds(obj, "timeMs").value_or(microseconds(0));
    Fields f;
    if (const auto id = json::text(obj, "id")) {
        f.id = *id;
    } else {
        // The made-up id is based on the time before it is clamped, so a point at 1,500 ms gets
        // "reframe_1500". Two such points at the same time get equal ids, which
        // ClipTransformSettings::fromJson then separates.
        f.id = QStringLiteral("reframe_") + QString::number(json::toMilliseconds(time));
    }
    f.time = std::max(time, microseconds(0));
    // A missing x is placed at the centre.
    f.x = normalizedX(json::number(obj, "x").value_or(0.5));
    f.easing = json::enumeration(obj, "easing", ReframeEasing::easeInOut);
    f.locked = json::boolean(obj, "locked").value_or(false);
    return ReframePoint(std::move(f));
}

// ---- ClipTransformSettings ----

const ClipTransformSettings& ClipTransformSettings::defaults()
{
    // Built on the first call and shared after that, so the returned reference stays valid.
    static const ClipTransformSettings value;
    return value;
}

ClipTransformSettings ClipTransformSettings::copyWith(const Patch& p) const
{
    // Each given field replaces the current one first; the clear flags are applied afterwards, so
    // a clear wins over a value in the same patch. For example, an outputWidth of 1,920 together
    // with clearOutputResolution leaves both sizes absent.
    Fields f = m;
    if (p.flipHorizontal) f.flipHorizontal = *p.flipHorizontal;
    if (p.flipVertical) f.flipVertical = *p.flipVertical;
    if (p.rotation) f.rotation = *p.rotation;
    if (p.frameRateMode) f.frameRateMode = *p.frameRateMode;
    if (p.customFrameRate) f.customFrameRate = *p.customFrameRate;
    if (p.motionEstimationAlgorithm) f.motionEstimationAlgorithm = *p.motionEstimationAlgorithm;
    if (p.cropLeft) f.cropLeft = *p.cropLeft;
    if (p.cropRight) f.cropRight = *p.cropRight;
    if (p.cropTop) f.cropTop = *p.cropTop;
    if (p.cropBottom) f.cropBottom = *p.cropBottom;
    if (p.cropEnabled) f.cropEnabled = *p.cropEnabled;
    if (p.cropAspectRatioMode) f.cropAspectRatioMode = *p.cropAspectRatioMode;
    if (p.cropAspectRatioWidth) f.cropAspectRatioWidth = *p.cropAspectRatioWidth;
    if (p.cropAspectRatioHeight) f.cropAspectRatioHeight = *p.cropAspectRatioHeight;
    if (p.motionCropEnabled) f.motionCropEnabled = *p.motionCropEnabled;
    if (p.reframePoints) f.reframePoints = *p.reframePoints;
    if (p.outputResolutionOverrideEnabled) f.outputResolutionOverrideEnabled = *p.outputResolutionOverrideEnabled;
    if (p.outputResolutionAspectLocked) f.outputResolutionAspectLocked = *p.outputResolutionAspectLocked;
    if (p.outputWidth) f.outputWidth = *p.outputWidth;
    if (p.outputHeight) f.outputHeight = *p.outputHeight;

    if (p.clearCustomFrameRate) f.customFrameRate.reset();
    if (p.clearReframePoints) f.reframePoints.clear();
    if (p.clearOutputResolution) {
        f.outputWidth.reset();
        f.outputHeight.reset();
    }
    // normalized runs over every field, not only the patched ones, so the result obeys the same
    // rules as a value that was read.
    return ClipTransformSettings(normalized(std::move(f)));
}

bool ClipTransformSettings::hasCrop() const
{
    // The switch alone is not enough: with crop enabled and all four edges at 0, this returns
    // false.
    return m.cropEnabled && (m.cropLeft > 0 || m.cropRight > 0 || m.cropTop > 0 || m.cropBottom > 0);
}

bool ClipTransformSettings::hasFrameRateOverride() const
{
    // A stored rate counts only in a retiming mode, so defaultRate with 30.0 stored gives false.
    const bool retimed =
        m.frameRateMode == ClipFrameRateMode::custom || m.frameRateMode == ClipFrameRateMode::motionInterpolation;
    return retimed && m.customFrameRate && *m.customFrameRate > 0;
}

bool ClipTransformSettings::hasTransform() const
{
    // The output size counts only when the switch is on and both the width and the height are
    // present.
    return m.flipHorizontal || m.flipVertical || m.rotation != ClipRotation::none || hasFrameRateOverride() ||
           hasCrop() || m.motionCropEnabled || (m.outputResolutionOverrideEnabled && m.outputWidth && m.outputHeight);
}

Json ClipTransformSettings::toJson() const
{
    // The points go out in stored order, which normalized keeps sorted by time.
    Json points = Json::array();
    for (const auto& point : m.reframePoints) points.push_back(point.toJson());

    Json j = Json::object();
    j["flipHorizontal"] = m.flipHorizontal;
    j["flipVertical"] = m.flipVertical;
    j["rotation"] = json::fromEnum(m.rotation);
    j["frameRateMode"] = json::fromEnum(m.frameRateMode);
    j["customFrameRate"] = json::fromNumber(m.customFrameRate);
    j["motionEstimationAlgorithm"] = json::fromEnum(m.motionEstimationAlgorithm);
    j["cropLeft"] = m.cropLeft;
    j["cropRight"] = m.cropRight;
    j["cropTop"] = m.cropTop;
    j["cropBottom"] = m.cropBottom;
    j["cropEnabled"] = m.cropEnabled;
    j["cropAspectRatioMode"] = json::fromEnum(m.cropAspectRatioMode);
    j["cropAspectRatioWidth"] = m.cropAspectRatioWidth;
    j["cropAspectRatioHeight"] = m.cropAspectRatioHeight;
    j["motionCropEnabled"] = m.motionCropEnabled;
    j["reframePoints"] = std::move(points);
    j["outputResolutionOverrideEnabled"] = m.outputResolutionOverrideEnabled;
    j["outputResolutionAspectLocked"] = m.outputResolutionAspectLocked;
    j["outputWidth"] = fromOptionalInt(m.outputWidth);
    j["outputHeight"] = fromOptionalInt(m.outputHeight);
    return j;
}

ClipTransformSettings ClipTransformSettings::fromJson(const Json& value)
{
    const Json& obj = json::requireObject(value, "transform");
    // A missing edge counts as 0. The value is first saturated to int, and normalized later raises
    // negatives to 0.
    const auto edge = [&obj](std::string_view key) { return saturatedInt(json::strictInt(obj, key).value_or(0)); };
    // Missing aspect terms default to 16 and 9, which are then clamped to 1..999.
    const auto aspectTerm = [&obj](std::string_view key, int fallback) {
        return saturatedInt(json::lenientInt(obj, key).value_or(fallback));
    };

    Fields f;
    f.flipHorizontal = json::boolean(obj, "flipHorizontal").value_or(false);
    f.flipVertical = json::boolean(obj, "flipVertical").value_or(false);
    f.rotation = json::enumeration(obj, "rotation", ClipRotation::none);
    f.frameRateMode = json::enumeration(obj, "frameRateMode", ClipFrameRateMode::defaultRate);
    f.customFrameRate = json::number(obj, "customFrameRate");
    f.motionEstimationAlgorithm =
        json::enumeration(obj, "motionEstimationAlgorithm", ClipMotionEstimationAlgorithm::exhaustiveSearch);
    f.cropLeft = edge("cropLeft");
    f.cropRight = edge("cropRight");
    f.cropTop = edge("cropTop");
    f.cropBottom = edge("cropBottom");
    // With no "cropEnabled" key, the switch follows the edges: a cropLeft of 40 turns cropping on.
    f.cropEnabled =
        json::boolean(obj, "cropEnabled").value_or(f.cropLeft > 0 || f.cropRight > 0 || f.cropTop > 0 || f.cropBottom > 0);
    f.cropAspectRatioMode = json::enumeration(obj, "cropAspectRatioMode", CropAspectRatioMode::unlocked);
    f.cropAspectRatioWidth = aspectTerm("cropAspectRatioWidth", 16);
    f.cropAspectRatioHeight = aspectTerm("cropAspectRatioHeight", 9);
    f.motionCropEnabled = json::boolean(obj, "motionCropEnabled").value_or(false);
    // Done only when the key holds an array; elements that are not objects are skipped.
    if (const Json* points = json::array(obj, "reframePoints")) {
        for (const auto& element : *points) {
            if (element.is_object()) f.reframePoints.append(ReframePoint::fromJson(element));
        }
        // A point whose id repeats another of the clip gets a fresh one, so
        // that deleting or moving one point never touches another.
        QSet<QString> seen;
        // Points are checked in file order, so the first holder of an id keeps it and each later
        // one is renamed.
        for (ReframePoint& point : f.reframePoints) {
            if (seen.contains(point.id())) {
                // The replacement keeps the time, position, easing and locked flag, and only the
                // id changes.
                ReframePoint::Fields fields{nextId(), point.time(), point.x(), point.easing(), point.locked()};
                while (seen.contains(fields.id)) fields.id = nextId();
                point = ReframePoint(std::move(fields));
            }
            // The id recorded is the one after any renaming. A fresh id that matches a later
            // point's id makes that later point the one to be renamed.
            seen.insert(point.id());
        }
    }
    f.outputResolutionOverrideEnabled = json::boolean(obj, "outputResolutionOverrideEnabled").value_or(false);
    // Unlike the other switches, the aspect lock defaults to on.
    f.outputResolutionAspectLocked = json::boolean(obj, "outputResolutionAspectLocked").value_or(true);
    f.outputWidth = clampedSize(json::lenientInt(obj, "outputWidth"));
    f.outputHeight = clampedSize(json::lenientInt(obj, "outputHeight"));
    // Sorting by time happens here, after the ids are settled.
    return ClipTransformSettings(normalized(std::move(f)));
}

// ---- ClipItem ----

ClipItem ClipItem::copyWith(const Patch& p) const
{
    // Nothing is checked, so a start after the end is stored as given; hasValidRange reports that
    // case.
    Fields f = m;
    if (p.id) f.id = *p.id;
    if (p.start) f.start = *p.start;
    if (p.end) f.end = *p.end;
    if (p.name) f.name = *p.name;
    if (p.enabled) f.enabled = *p.enabled;
    if (p.status) f.status = *p.status;
    if (p.progress) f.progress = *p.progress;
    if (p.message) f.message = *p.message;
    if (p.outputPath) f.outputPath = *p.outputPath;
    if (p.outputFileNameOverride) f.outputFileNameOverride = *p.outputFileNameOverride;
    if (p.transform) f.transform = *p.transform;
    // Applied after outputPath, so a clear wins over a path given in the same patch.
    if (p.clearOutputPath) f.outputPath.reset();
    return ClipItem(std::move(f));
}

microseconds ClipItem::duration() const
{
    // Saturating instead of wrapping: an end before the start gives a negative length, and extreme
    // values stop at the 64-bit limits.
    return saturatingSub(m.end, m.start);
}

Json ClipItem::toJson() const
{
    Json j = Json::object();
    j["id"] = json::fromText(m.id);
    // Status, progress, message and outputPath are not written, so a round trip resets them.
    j["startMs"] = json::toMilliseconds(m.start);
    j["endMs"] = json::toMilliseconds(m.end);
    j["name"] = json::fromText(m.name);
    j["enabled"] = m.enabled;
    j["outputFileNameOverride"] = json::fromText(m.outputFileNameOverride);
    j["transform"] = m.transform.toJson();
    return j;
}

ClipItem ClipItem::fromJson(const Json& value)
{
    const Json& obj = json::requireObject(value, "clip");
    Fields f;
    if (const auto id = json::text(obj, "id")) {
        f.id = *id;
    } else {
        // A missing id gets one from nextId; clipsFromJson replaces it again with one from its own
        // generator.
        f.id = nextId();
    }
    // Missing times count as 0, so a clip with neither time has length 0.
    f.start = json::milliseconds(obj, "startMs").value_or(microseconds(0));
    f.end = json::milliseconds(obj, "endMs").value_or(microseconds(0));
    // Each time fits on its own; the length between them must fit too.
    qint64 length = 0;
    // The length is computed only to detect overflow, for example a start near the lowest value
    // and an end near the highest.
    if (qSubOverflow(qint64(f.end.count()), qint64(f.start.count()), &length))
        throw ModelError(QStringLiteral("The length from \"startMs\" to \"endMs\" is out of range."));
    // A missing name becomes "clip".
    f.name = json::text(obj, "name").value_or(QStringLiteral("clip"));
    f.enabled = json::boolean(obj, "enabled").value_or(true);
    f.outputFileNameOverride = json::text(obj, "outputFileNameOverride");
    // Without a transform object, the clip keeps the shared default transform from its Fields.
    if (const Json* transform = json::object(obj, "transform")) {
        f.transform = ClipTransformSettings::fromJson(*transform);
    }
    return ClipItem(std::move(f));
}

QList<ClipItem> clipsFromJson(const Json& values, const std::function<QString()>& freshId)
{
    // Null gives an empty list; any other non-array value throws.
    if (values.is_null()) return {};
    if (!values.is_array()) throw ModelError(QStringLiteral("\"clips\" must be an array."));

    // Every id the array names: a fresh id must not take one of them.
    QSet<QString> named;
    // The first pass collects every id in the array, including those of later clips, so a fresh id
    // cannot take an id that a later clip still needs.
    for (const auto& element : values) {
        if (!element.is_object()) continue;
        if (const auto id = json::text(element, "id")) named.insert(*id);
    }

    QList<ClipItem> clips;
    // Sized for every element, including ones that are skipped.
    clips.reserve(qsizetype(values.size()));
    QSet<QString> taken;
    for (const auto& element : values) {
        if (!element.is_object()) continue;
        ClipItem clip = ClipItem::fromJson(element);
        // Renamed when the id key is missing or when an earlier clip already kept that id, so ids
        // a, a and none give a, fresh, fresh.
        if (!json::text(element, "id") || taken.contains(clip.id())) {
            QString fresh;
            // Draws again whenever the generator returns an id that the array names.
            do {
                fresh = freshId();
            } while (named.contains(fresh));
            // Only the id changes; everything else read from the element stays.
            clip = clip.copyWith({.id = fresh});
        }
        taken.insert(clip.id());
        clips.append(std::move(clip));
    }
    return clips;
}

std::optional<ReframePoint> findReframePoint(const ClipItem& clip, const QString& id)
{
    // The first point with a matching id is returned as a copy; with no match the result is empty.
    for (const ReframePoint& point : clip.transform().reframePoints())
        if (point.id() == id) return point;
    return std::nullopt;
}

Json clipsToJson(const QList<ClipItem>& clips)
{
    Json result = Json::array();
    // Written in list order; each clip writes its own transform and points.
    for (const auto& clip : clips) result.push_back(clip.toJson());
    return result;
}

}  // namespace pellorin
