/*
 * Declares the application's saved settings: a theme choice with its name table, a saved window
 * placement, and the settings document itself. WindowPlacement and AppSettings each keep one plain
 * Fields struct behind read-only accessors and compare by value through defaulted operator==. A
 * change never edits a value in place: AppSettings::copyWith takes a Patch of optional fields and
 * returns a new AppSettings. toJson and fromJson carry both classes to and from Json. The min and
 * max constants name the ranges of the numeric settings.
 */
#pragma once

#include <chrono>
#include <optional>

#include <QList>
#include <QString>

#include "models/enum_table.h"
#include "models/export_settings.h"
#include "models/json_util.h"

namespace pellorin {

// Eight themes, the five dark ones first and then the three light ones; the EnumTraits table below
// lists each value once.
enum class AppThemeChoice {
    graphiteDark,
    oceanDark,
    forestDark,
    plumDark,
    amberDark,
    steelLight,
    sageLight,
    duskLight
};

// The theme's table for the shared enum helpers: each entry pairs a value with a name spelled like
// its enumerator and a readable label.
template <>
struct EnumTraits<AppThemeChoice> {
    using E = EnumEntry<AppThemeChoice>;
    static constexpr std::array entries{
        E{AppThemeChoice::graphiteDark, "graphiteDark", "Graphite dark"},
        E{AppThemeChoice::oceanDark, "oceanDark", "Ocean dark"},
        E{AppThemeChoice::forestDark, "forestDark", "Forest dark"},
        E{AppThemeChoice::plumDark, "plumDark", "Plum dark"},
        E{AppThemeChoice::amberDark, "amberDark", "Amber dark"},
        E{AppThemeChoice::steelLight, "steelLight", "Steel light"},
        E{AppThemeChoice::sageLight, "sageLight", "Sage light"},
        E{AppThemeChoice::duskLight, "duskLight", "Dusk light"},
    };
};

// The saved main-window rectangle (window-control coordinates), its display
// and whether it was maximised.
class WindowPlacement {
public:
    // Each coordinate is optional, so a value that was never saved stays absent instead of reading
    // as 0.
    struct Fields {
        std::optional<double> left;
        std::optional<double> top;
        std::optional<double> width;
        std::optional<double> height;
        std::optional<QString> displayId;
        bool maximized = false;

        // Member-wise comparison, so an absent coordinate differs from one that holds 0.
        bool operator==(const Fields&) const = default;
    };

    WindowPlacement() = default;
    // Stores the fields as given; nothing is checked or clamped here.
    explicit WindowPlacement(const Fields& fields) : m_fields(fields) {}

    // Every key is written; an absent value as null.
    Json toJson() const;
    // Numbers of any other JSON type are absent; a non-string "displayId" or
    // a non-boolean "maximized" throws ModelError.
    static WindowPlacement fromJson(const Json& value);

    // The whole set at once, for building a changed copy.
    const Fields& fields() const { return m_fields; }
    std::optional<double> left() const { return m_fields.left; }
    std::optional<double> top() const { return m_fields.top; }
    std::optional<double> width() const { return m_fields.width; }
    std::optional<double> height() const { return m_fields.height; }
    const std::optional<QString>& displayId() const { return m_fields.displayId; }
    bool maximized() const { return m_fields.maximized; }

    // Two placements are equal only when all six fields match.
    bool operator==(const WindowPlacement&) const = default;

private:
    Fields m_fields;
};

// The one settings document of the application. Reading brings numbers into
// their ranges; copyWith stores what it is given, unchecked.
class AppSettings {
public:
    // Thumbnail count range; the default of 12 lies inside 6..96.
    static constexpr int minThumbnailPreviewCount = 6;
    static constexpr int maxThumbnailPreviewCount = 96;
    // Thumbnail scale range; the default of 1.0 lies inside 0.5..3.0.
    static constexpr double minThumbnailPreviewScale = 0.5;
    static constexpr double maxThumbnailPreviewScale = 3.0;
    // In milliseconds, while Fields keeps microseconds: the 10 s default is 10,000 ms, inside
    // 100..86,400,000 (24 × 3,600 × 1,000, one day).
    static constexpr qint64 minDefaultClipDurationMs = 100;
    static constexpr qint64 maxDefaultClipDurationMs = 86400000;
    // Interface scale range; the default of 1.0 lies inside 0.85..1.6.
    static constexpr double minInterfaceScale = 0.85;
    static constexpr double maxInterfaceScale = 1.6;
    // Only an upper bound is declared; the default volume of 100.0 equals it.
    static constexpr double maxVolume = 100.0;

    // The complete settings value. Its defaults are what defaults() returns and what a
    // default-constructed AppSettings holds.
    struct Fields {
        QString ffmpegPath;
        QString ffprobePath;
        QString outputFolder;
        // The export options are nested whole, and a Patch replaces them whole.
        ExportSettings exportSettings;
        bool showEncodingSettings = true;
        bool showSidePanel = true;
        bool thumbnailPreviewEnabled = false;
        bool waveformPreviewEnabled = false;
        bool showKeyframeMarkers = true;
        int thumbnailPreviewCount = 12;
        double thumbnailPreviewScale = 1.0;
        // Held in microseconds; the JSON form uses whole milliseconds.
        std::chrono::microseconds defaultClipDuration = std::chrono::seconds(10);
        // Each colour is a 32-bit value, and every default has 0xFF as its top byte.
        quint32 playheadColor = 0xFFEF5350;
        quint32 standardCropFrameColor = 0xFF80C7FF;
        quint32 portraitCropFrameColor = 0xFFFFC857;
        double interfaceScale = 1.0;
        AppThemeChoice themeChoice = AppThemeChoice::graphiteDark;
        bool autoOutputFolder = true;
        bool autoCreateClipOnMediaLoad = false;
        bool loopClipPreview = true;
        double volume = 100.0;
        // Replaced as one object by a Patch; single coordinates cannot be patched.
        WindowPlacement windowPlacement;
        // Each dialog height stays absent until one has been saved.
        std::optional<double> settingsDialogHeight;
        std::optional<double> encodingSettingsDialogHeight;
        std::optional<double> clipSettingsDialogHeight;
        // List order is kept, and it counts in equality.
        QList<QString> recentMediaFiles;
        QList<QString> recentOutputFolders;

        bool operator==(const Fields&) const = default;
    };

    // A given field replaces the current one; nothing is clamped. An absent
    // field keeps its value, so a copy cannot make a dialog height absent.
    struct Patch {
        // Each member mirrors the Fields member of the same name.
        std::optional<QString> ffmpegPath;
        std::optional<QString> ffprobePath;
        std::optional<QString> outputFolder;
        std::optional<ExportSettings> exportSettings;
        std::optional<bool> showEncodingSettings;
        std::optional<bool> showSidePanel;
        std::optional<bool> thumbnailPreviewEnabled;
        std::optional<bool> waveformPreviewEnabled;
        std::optional<bool> showKeyframeMarkers;
        std::optional<int> thumbnailPreviewCount;
        std::optional<double> thumbnailPreviewScale;
        std::optional<std::chrono::microseconds> defaultClipDuration;
        std::optional<quint32> playheadColor;
        std::optional<quint32> standardCropFrameColor;
        std::optional<quint32> portraitCropFrameColor;
        std::optional<double> interfaceScale;
        std::optional<AppThemeChoice> themeChoice;
        std::optional<bool> autoOutputFolder;
        std::optional<bool> autoCreateClipOnMediaLoad;
        std::optional<bool> loopClipPreview;
        std::optional<double> volume;
        // Given as a whole WindowPlacement, so every one of its fields is replaced together.
        std::optional<WindowPlacement> windowPlacement;
        std::optional<double> settingsDialogHeight;
        std::optional<double> encodingSettingsDialogHeight;
        std::optional<double> clipSettingsDialogHeight;
        std::optional<QList<QString>> recentMediaFiles;
        std::optional<QList<QString>> recentOutputFolders;
    };

    AppSettings() = default;
    // Like the WindowPlacement constructor, this one keeps out-of-range values unchanged.
    explicit AppSettings(const Fields& fields) : m_fields(fields) {}

    // The all-defaults value.
    static const AppSettings& defaults();

    // Returns a new value built from the current fields, with each field present in the patch put
    // in place of the old one.
    AppSettings copyWith(const Patch& patch) const;

    // The 27 keys in field order ("defaultClipDurationMilliseconds" in whole
    // milliseconds).
    Json toJson() const;
    // Tolerant reading (numbers clamped, colours as numbers or hex text,
    // unknown theme names fall back). A non-string path or theme, a
    // non-boolean switch, a non-object window placement or a non-array
    // recent list throws ModelError.
    static AppSettings fromJson(const Json& value);

    // The whole struct, so a caller can copy it, change it and construct a new AppSettings.
    const Fields& fields() const { return m_fields; }
    const QString& ffmpegPath() const { return m_fields.ffmpegPath; }
    const QString& ffprobePath() const { return m_fields.ffprobePath; }
    const QString& outputFolder() const { return m_fields.outputFolder; }
    const ExportSettings& exportSettings() const { return m_fields.exportSettings; }
    bool showEncodingSettings() const { return m_fields.showEncodingSettings; }
    bool showSidePanel() const { return m_fields.showSidePanel; }
    bool thumbnailPreviewEnabled() const { return m_fields.thumbnailPreviewEnabled; }
    bool waveformPreviewEnabled() const { return m_fields.waveformPreviewEnabled; }
    bool showKeyframeMarkers() const { return m_fields.showKeyframeMarkers; }
    int thumbnailPreviewCount() const { return m_fields.thumbnailPreviewCount; }
    double thumbnailPreviewScale() const { return m_fields.thumbnailPreviewScale; }
    std::chrono::microseconds defaultClipDuration() const { return m_fields.defaultClipDuration; }
    quint32 playheadColor() const { return m_fields.playheadColor; }
    quint32 standardCropFrameColor() const { return m_fields.standardCropFrameColor; }
    quint32 portraitCropFrameColor() const { return m_fields.portraitCropFrameColor; }
    double interfaceScale() const { return m_fields.interfaceScale; }
    AppThemeChoice themeChoice() const { return m_fields.themeChoice; }
    bool autoOutputFolder() const { return m_fields.autoOutputFolder; }
    bool autoCreateClipOnMediaLoad() const { return m_fields.autoCreateClipOnMediaLoad; }
    bool loopClipPreview() const { return m_fields.loopClipPreview; }
    double volume() const { return m_fields.volume; }
    const WindowPlacement& windowPlacement() const { return m_fields.windowPlacement; }
    std::optional<double> settingsDialogHeight() const { return m_fields.settingsDialogHeight; }
    std::optional<double> encodingSettingsDialogHeight() const { return m_fields.encodingSettingsDialogHeight; }
    std::optional<double> clipSettingsDialogHeight() const { return m_fields.clipSettingsDialogHeight; }
    const QList<QString>& recentMediaFiles() const { return m_fields.recentMediaFiles; }
    const QList<QString>& recentOutputFolders() const { return m_fields.recentOutputFolders; }

    // Member-wise comparison over all 27 fields, including the nested placement and the order of
    // both recent lists.
    bool operator==(const AppSettings&) const = default;

private:
    Fields m_fields;
};

}  // namespace pellorin
