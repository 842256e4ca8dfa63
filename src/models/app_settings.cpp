/*
 * Converts the settings and window-placement values to and from JSON, and makes patched copies.
 * Reading is forgiving: most missing or unreadable fields fall back to a default-constructed
 * Fields, numbers are clamped into their allowed ranges, and colours accept either numbers or
 * hexadecimal text. copyWith replaces only the fields a Patch sets. toJson writes every field,
 * with the default clip duration in milliseconds under the same key fromJson reads.
 */
#include "app_settings.h"

#include <cmath>

namespace pellorin {

namespace {

// Copies a patch value only when it is present, so an unset optional leaves the field as it was.
template <typename T>
void take(T& field, const std::optional<T>& value)
{
    if (value) field = *value;
}

// A real given as a JSON number, or as any other value's text; non-finite
// values and text that does not read give nothing.
std::optional<double> lenientReal(const Json& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    // JSON numbers are read through anyNumber; other values are read from their text.
    if (it->is_number()) return json::anyNumber(object, key);
    return parseFiniteDouble(json::textOf(*it));
}

// Hexadecimal digits only, at most 16 of them.
std::optional<quint64> parseHex(const QString& text)
{
    // At most 16 digits, so the value fits in 64 bits. Empty text gives nothing.
    if (text.isEmpty() || text.size() > 16) return std::nullopt;
    quint64 value = 0;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        int digit = 0;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else return std::nullopt;
        // Each digit shifts the value left by four bits: "FF" gives 15 * 16 + 15 = 255.
        value = value * 16 + quint64(digit);
    }
    return value;
}

quint32 colorFromJson(const Json& object, std::string_view key, quint32 fallback)
{
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    qint64 value = 0;
    if (it->is_number()) {
        const auto whole = json::lenientInt(object, key);
        if (!whole) return fallback;
        value = *whole;
    } else if (it->is_string()) {
        QString text = QString::fromStdString(it->get<std::string>()).trimmed();
        const auto hash = text.indexOf(QLatin1Char('#'));
        // Removes the first '#' wherever it stands, then an optional 0x prefix, so "#FF8000" and
        // "0xff8000" read alike.
        if (hash >= 0) text.remove(hash, 1);
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) text.remove(0, 2);
        const auto hex = parseHex(text);
        if (!hex) return fallback;
        quint64 bits = *hex;
        // Six digits or fewer carry no alpha and are made opaque: "FF8000" becomes 0xFFFF8000.
        // Seven or more digits are taken as they stand.
        if (text.size() <= 6) bits |= 0xFF000000u;
        // A value wider than 32 bits saturates at 0xFFFFFFFF.
        value = bits > 0xFFFFFFFFu ? qint64(0xFFFFFFFF) : qint64(bits);
    } else {
        return fallback;
    }
    // Numbers outside 0 to 0xFFFFFFFF are clamped, so -5 gives 0.
    return quint32(clampValue<qint64>(value, 0, 0xFFFFFFFF));
}

std::optional<double> dialogHeightFromJson(const Json& object, std::string_view key)
{
    const auto value = json::anyNumber(object, key);
    // Only positive heights are kept; 0 or a negative value means no stored height.
    if (value && *value > 0) return value;
    return std::nullopt;
}

}  // namespace

Json WindowPlacement::toJson() const
{
    Json out = Json::object();
    out["left"] = json::fromNumber(m_fields.left);
    out["top"] = json::fromNumber(m_fields.top);
    out["width"] = json::fromNumber(m_fields.width);
    out["height"] = json::fromNumber(m_fields.height);
    out["displayId"] = json::fromText(m_fields.displayId);
    out["maximized"] = m_fields.maximized;
    return out;
}

WindowPlacement WindowPlacement::fromJson(const Json& value)
{
    json::requireObject(value, "windowPlacement");
    Fields f;
    f.left = json::anyNumber(value, "left");
    f.top = json::anyNumber(value, "top");
    f.width = json::anyNumber(value, "width");
    f.height = json::anyNumber(value, "height");
    f.displayId = json::text(value, "displayId");
    // Maximized defaults to false when the key is absent.
    f.maximized = json::boolean(value, "maximized").value_or(false);
    return WindowPlacement(f);
}

const AppSettings& AppSettings::defaults()
{
    // Built once, on the first call; every call returns the same default-constructed settings.
    static const AppSettings value;
    return value;
}

AppSettings AppSettings::copyWith(const Patch& p) const
{
    Fields f = m_fields;
    take(f.ffmpegPath, p.ffmpegPath);
    take(f.ffprobePath, p.ffprobePath);
    take(f.outputFolder, p.outputFolder);
    take(f.exportSettings, p.exportSettings);
    take(f.showEncodingSettings, p.showEncodingSettings);
    take(f.showSidePanel, p.showSidePanel);
    take(f.thumbnailPreviewEnabled, p.thumbnailPreviewEnabled);
    take(f.waveformPreviewEnabled, p.waveformPreviewEnabled);
    take(f.showKeyframeMarkers, p.showKeyframeMarkers);
    take(f.thumbnailPreviewCount, p.thumbnailPreviewCount);
    take(f.thumbnailPreviewScale, p.thumbnailPreviewScale);
    take(f.defaultClipDuration, p.defaultClipDuration);
    take(f.playheadColor, p.playheadColor);
    take(f.standardCropFrameColor, p.standardCropFrameColor);
    take(f.portraitCropFrameColor, p.portraitCropFrameColor);
    take(f.interfaceScale, p.interfaceScale);
    take(f.themeChoice, p.themeChoice);
    take(f.autoOutputFolder, p.autoOutputFolder);
    take(f.autoCreateClipOnMediaLoad, p.autoCreateClipOnMediaLoad);
    take(f.loopClipPreview, p.loopClipPreview);
    take(f.volume, p.volume);
    take(f.windowPlacement, p.windowPlacement);
    // Assigned directly rather than through take, because these fields are optional themselves. A
    // patch can set a height but cannot clear one.
    if (p.settingsDialogHeight) f.settingsDialogHeight = p.settingsDialogHeight;
    if (p.encodingSettingsDialogHeight) f.encodingSettingsDialogHeight = p.encodingSettingsDialogHeight;
    if (p.clipSettingsDialogHeight) f.clipSettingsDialogHeight = p.clipSettingsDialogHeight;
    take(f.recentMediaFiles, p.recentMediaFiles);
    take(f.recentOutputFolders, p.recentOutputFolders);
    return AppSettings(f);
}

Json AppSettings::toJson() const
{
    const Fields& f = m_fields;
    Json out = Json::object();
    out["ffmpegPath"] = json::fromText(f.ffmpegPath);
    out["ffprobePath"] = json::fromText(f.ffprobePath);
    out["outputFolder"] = json::fromText(f.outputFolder);
    out["exportSettings"] = f.exportSettings.toJson();
    out["showEncodingSettings"] = f.showEncodingSettings;
    out["showSidePanel"] = f.showSidePanel;
    out["thumbnailPreviewEnabled"] = f.thumbnailPreviewEnabled;
    out["waveformPreviewEnabled"] = f.waveformPreviewEnabled;
    out["showKeyframeMarkers"] = f.showKeyframeMarkers;
    out["thumbnailPreviewCount"] = f.thumbnailPreviewCount;
    out["thumbnailPreviewScale"] = json::fromNumber(f.thumbnailPreviewScale);
    out["defaultClipDurationMilliseconds"] = json::toMilliseconds(f.defaultClipDuration);
    out["playheadColor"] = f.playheadColor;
    out["standardCropFrameColor"] = f.standardCropFrameColor;
    out["portraitCropFrameColor"] = f.portraitCropFrameColor;
    out["interfaceScale"] = json::fromNumber(f.interfaceScale);
    out["themeChoice"] = json::fromEnum(f.themeChoice);
    out["autoOutputFolder"] = f.autoOutputFolder;
    out["autoCreateClipOnMediaLoad"] = f.autoCreateClipOnMediaLoad;
    out["loopClipPreview"] = f.loopClipPreview;
    out["volume"] = json::fromNumber(f.volume);
    out["windowPlacement"] = f.windowPlacement.toJson();
    out["settingsDialogHeight"] = json::fromNumber(f.settingsDialogHeight);
    out["encodingSettingsDialogHeight"] = json::fromNumber(f.encodingSettingsDialogHeight);
    out["clipSettingsDialogHeight"] = json::fromNumber(f.clipSettingsDialogHeight);
    out["recentMediaFiles"] = json::fromStringList(f.recentMediaFiles);
    out["recentOutputFolders"] = json::fromStringList(f.recentOutputFolders);
    return out;
}

AppSettings AppSettings::fromJson(const Json& value)
{
    json::requireObject(value, "settings");
    // d supplies the default for each field that is absent or of the wrong type.
    const Fields d;
    Fields f;
    f.ffmpegPath = json::text(value, "ffmpegPath").value_or(QString());
    f.ffprobePath = json::text(value, "ffprobePath").value_or(QString());
    f.outputFolder = json::text(value, "outputFolder").value_or(QString());

    // Export settings that cannot be read fall back to the defaults rather
    // than making the whole document unreadable.
    const auto exportIt = value.find("exportSettings");
    // A missing or non-object value keeps the default from f. One that throws ModelError falls
    // back to ExportSettings::defaults().
    if (exportIt != value.end() && exportIt->is_object()) {
        try {
            f.exportSettings = ExportSettings::fromJson(*exportIt);
        } catch (const ModelError&) {
            f.exportSettings = ExportSettings::defaults();
        }
    }

    f.showEncodingSettings = json::boolean(value, "showEncodingSettings").value_or(d.showEncodingSettings);
    f.showSidePanel = json::boolean(value, "showSidePanel").value_or(d.showSidePanel);
    f.thumbnailPreviewEnabled = json::boolean(value, "thumbnailPreviewEnabled").value_or(d.thumbnailPreviewEnabled);
    f.waveformPreviewEnabled = json::boolean(value, "waveformPreviewEnabled").value_or(d.waveformPreviewEnabled);
    f.showKeyframeMarkers = json::boolean(value, "showKeyframeMarkers").value_or(d.showKeyframeMarkers);

    // The count is read leniently and clamped between minThumbnailPreviewCount and
    // maxThumbnailPreviewCount; the scale is read through lenientReal and clamped the same way.
    f.thumbnailPreviewCount =
        int(clampValue<qint64>(json::lenientInt(value, "thumbnailPreviewCount").value_or(d.thumbnailPreviewCount),
                               minThumbnailPreviewCount, maxThumbnailPreviewCount));
    f.thumbnailPreviewScale = clampValue(lenientReal(value, "thumbnailPreviewScale").value_or(d.thumbnailPreviewScale),
                                         minThumbnailPreviewScale, maxThumbnailPreviewScale);
    // When the key is missing, the fallback is 10000 ms from here, not from d; it is clamped to
    // the allowed range like any read value.
    const qint64 clipMs = clampValue<qint64>(json::lenientInt(value, "defaultClipDurationMilliseconds").value_or(10000),
                                             minDefaultClipDurationMs, maxDefaultClipDurationMs);
    f.defaultClipDuration = std::chrono::milliseconds(clipMs);

    f.playheadColor = colorFromJson(value, "playheadColor", d.playheadColor);
    f.standardCropFrameColor = colorFromJson(value, "standardCropFrameColor", d.standardCropFrameColor);
    f.portraitCropFrameColor = colorFromJson(value, "portraitCropFrameColor", d.portraitCropFrameColor);

    // interfaceScale is read with anyNumber rather than lenientReal, then clamped into its range.
    f.interfaceScale = clampValue(json::anyNumber(value, "interfaceScale").value_or(d.interfaceScale),
                                  minInterfaceScale, maxInterfaceScale);
    f.themeChoice = json::enumeration(value, "themeChoice", d.themeChoice);
    f.autoOutputFolder = json::boolean(value, "autoOutputFolder").value_or(d.autoOutputFolder);
    f.autoCreateClipOnMediaLoad = json::boolean(value, "autoCreateClipOnMediaLoad").value_or(d.autoCreateClipOnMediaLoad);
    f.loopClipPreview = json::boolean(value, "loopClipPreview").value_or(d.loopClipPreview);
    // Volume is clamped between 0 and maxVolume.
    f.volume = clampValue(json::anyNumber(value, "volume").value_or(d.volume), 0.0, maxVolume);

    // The placement is read only when the key holds an object; otherwise the default placement
    // stays.
    if (const Json* placement = json::object(value, "windowPlacement")) {
        f.windowPlacement = WindowPlacement::fromJson(*placement);
    }
    // Each dialog height is present only when stored as a positive number.
    f.settingsDialogHeight = dialogHeightFromJson(value, "settingsDialogHeight");
    f.encodingSettingsDialogHeight = dialogHeightFromJson(value, "encodingSettingsDialogHeight");
    f.clipSettingsDialogHeight = dialogHeightFromJson(value, "clipSettingsDialogHeight");
    f.recentMediaFiles = json::stringList(value, "recentMediaFiles");
    f.recentOutputFolders = json::stringList(value, "recentOutputFolders");
    return AppSettings(f);
}

}  // namespace pellorin
