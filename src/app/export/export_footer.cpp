/*
 * A footer that shows up to kShownWarnings warning rows above a line holding the export button and
 * two choice boxes, one for the stream mode and one for the output type. The constructor builds
 * every widget once, hides the warning rows and applies an empty model. After that, setModel is
 * the only path that changes what is shown: it changes text and visibility only where they differ,
 * and restyles fonts, icons and heights only when a theme was applied again or the scale changed.
 * The choices go out through signals on user activation, while model updates set the boxes with
 * their signals blocked.
 */
#include "app/export/export_footer.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/theme/app_theme.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/wheel_guard.h"
#include "models/enum_table.h"

namespace pellorin {

namespace {

// The order here is the order of the combo box items, so box index i stands for kStreamModes[i],
// both when a choice is emitted and when setModel looks up the index.
constexpr ExportStreamMode kStreamModes[] = {ExportStreamMode::full, ExportStreamMode::videoOnly,
                                             ExportStreamMode::audioOnly};
constexpr ExportOutputType kOutputTypes[] = {ExportOutputType::clips, ExportOutputType::joined};

// A choice of the footer under its name, `width` wide.
// A caption over a choice; the choice is made in its column (moving a built
// combo box restyles it and its popup).
QWidget* namedChoice(const QString& name, QComboBox** combo, int width, QLabel** caption, QWidget* parent)
{
    // The column and the box share `width`, so the caption sits directly over a box of the same
    // width.
    auto* column = new QWidget(parent);
    column->setFixedWidth(width);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    *caption = new QLabel(name, column);
    (*caption)->setObjectName(QStringLiteral("exportFooterCaption"));
    (*caption)->setTextFormat(Qt::PlainText);
    layout->addWidget(*caption);
    *combo = new QComboBox(column);
    (*combo)->setFixedWidth(width);
    layout->addWidget(*combo);
    return column;
}

}  // namespace

int ExportFooter::exportButtonHeight(double scale)
{
    return std::clamp(int(std::lround(45 * scale)), 45, 76);
}

ExportFooter::ExportFooter(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("exportFooterContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(6);

    // A fixed set of rows is made in advance and hidden. setModel fills and shows the first ones,
    // so any warnings past kShownWarnings are never shown.
    for (int i = 0; i < kShownWarnings; ++i) {
        WarningRow row;
        row.row = new QWidget(this);
        auto* layout = new QHBoxLayout(row.row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        row.icon = new QLabel(row.row);
        row.text = new ElidedLabel(QString(), row.row);
        row.text->setObjectName(QStringLiteral("exportWarning"));
        row.text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(row.icon);
        layout->addWidget(row.text, 1);
        row.row->hide();
        column->addWidget(row.row);
        m_warningRows.append(row);
    }

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    // The holder sets the height: the style sheet's button height would win
    // over one set on the button itself.
    m_exportHolder = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(m_exportHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_export = makeButton(QStringLiteral("Export Enabled Clips"), ButtonVariant::filled, {}, m_exportHolder);
    // The button expands to fill the holder, so it takes on the fixed height that setModel gives
    // the holder.
    m_export->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    holderLayout->addWidget(m_export);
    m_export->setObjectName(QStringLiteral("exportEnabledClipsButton"));
    m_export->setToolTip(QStringLiteral("Export enabled clips (F5)"));
    connect(m_export, &QPushButton::clicked, this, &ExportFooter::exportClicked);
    line->addWidget(m_exportHolder, 1, Qt::AlignBottom);

    QWidget* streamModeColumn = namedChoice(QStringLiteral("Export"), &m_streamMode, 126, &m_streamModeCaption, this);
    m_streamMode->setObjectName(QStringLiteral("exportStreamModeChoice"));
    for (ExportStreamMode mode : kStreamModes) m_streamMode->addItem(enumLabel(mode));
    // activated fires only when the user picks an item, not on setCurrentIndex. The bounds check
    // drops -1 and any index past the table.
    connect(m_streamMode, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(std::size(kStreamModes))) emit streamModeChosen(kStreamModes[index]);
    });
    line->addWidget(streamModeColumn, 0, Qt::AlignBottom);

    QWidget* outputTypeColumn = namedChoice(QStringLiteral("Type"), &m_outputType, 112, &m_outputTypeCaption, this);
    m_outputType->setObjectName(QStringLiteral("exportOutputTypeChoice"));
    for (ExportOutputType type : kOutputTypes) m_outputType->addItem(enumLabel(type));
    connect(m_outputType, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(std::size(kOutputTypes))) emit outputTypeChosen(kOutputTypes[index]);
    });
    line->addWidget(outputTypeColumn, 0, Qt::AlignBottom);
    column->addLayout(line);
    // A wheel on its way through the side panel changes no choice.
    guardFormWheel(this);

    // m_built is still false here, so this first call goes past the early return and applies all
    // styling and state.
    setModel({});
}

QStringList ExportFooter::shownWarnings() const
{
    // Collects the texts of the visible rows in row order. Hidden rows may still hold old text, so
    // they are skipped.
    QStringList shown;
    for (const WarningRow& row : m_warningRows) {
        if (!row.row->isHidden()) shown << row.text->text();
    }
    return shown;
}

void ExportFooter::setModel(const Model& model)
{
    // A new look restyles the footer even when nothing else changed.
    const ThemeData& theme = ApplicationTheme::current();
    // The apply count changes each time a theme is applied, so comparing it with the stored count
    // detects a theme switch even when the model is equal.
    const bool restyle = m_appliedLook != ApplicationTheme::applyCount() || model.scale != m_appliedScale;
    if (m_built && !restyle && model == m_model) return;
    m_built = true;
    m_model = model;
    m_appliedLook = ApplicationTheme::applyCount();
    m_appliedScale = model.scale;
    const QColor error = argbColor(theme.scheme.error);

    for (int i = 0; i < kShownWarnings; ++i) {
        const WarningRow& row = m_warningRows[i];
        // Rows past the model's warning count are hidden, and they keep their old text until they
        // are reused.
        const bool shown = i < model.warnings.size();
        if (shown && row.text->text() != model.warnings[i]) row.text->setText(model.warnings[i]);
        if (restyle) {
            const int icon = qRound(16 * model.scale);
            row.icon->setPixmap(glyphIcon(Glyph::warning, error).pixmap(icon, icon));
            row.text->setColor(error);
            row.text->setFont(scaledFont(font(), 12 * 4.0 / 3.0, model.scale));
        }
        // The row's visibility is wrong exactly when isHidden() equals shown, and only then is it
        // set.
        if (row.row->isHidden() == shown) row.row->setVisible(shown);
    }

    if (restyle) {
        // The height goes on the holder, not on the button, and is scaled by exportButtonHeight.
        m_exportHolder->setFixedHeight(exportButtonHeight(model.scale));
        const int icon = qRound(22 * model.scale);
        m_export->setIcon(glyphIcon(Glyph::scissors, argbColor(theme.scheme.onPrimary)));
        m_export->setIconSize(QSize(icon, icon));
        for (QLabel* caption : {m_streamModeCaption, m_outputTypeCaption}) {
            caption->setFont(scaledFont(font(), 12, model.scale, QFont::Medium));
            setStyleSheetIfChanged(caption, QStringLiteral("QLabel { color: %1; } QLabel:disabled { color: %2; }")
                                                .arg(argbColor(theme.scheme.onSurfaceVariant).name(QColor::HexArgb),
                                                     withOpacity(theme.scheme.onSurface, 0.38).name(QColor::HexArgb)));
        }
    }
    m_export->setEnabled(model.exportEnabled);

    {
        // The blocker keeps the index change made from the model from reaching listeners of the
        // box's signals.
        const QSignalBlocker block(m_streamMode);
        // The index is the model's position in kStreamModes. A mode that is missing from the table
        // gives the table's size.
        const int index =
            int(std::find(std::begin(kStreamModes), std::end(kStreamModes), model.streamMode) - std::begin(kStreamModes));
        if (m_streamMode->currentIndex() != index) m_streamMode->setCurrentIndex(index);
        m_streamMode->setEnabled(model.choicesEnabled);
        m_streamModeCaption->setEnabled(model.choicesEnabled);
    }
    {
        const QSignalBlocker block(m_outputType);
        // Does the same as the block above, for the output type and kOutputTypes.
        const int index =
            int(std::find(std::begin(kOutputTypes), std::end(kOutputTypes), model.outputType) - std::begin(kOutputTypes));
        if (m_outputType->currentIndex() != index) m_outputType->setCurrentIndex(index);
        m_outputType->setEnabled(model.choicesEnabled);
        m_outputTypeCaption->setEnabled(model.choicesEnabled);
    }
}

}  // namespace pellorin
