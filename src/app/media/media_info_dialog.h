#pragma once

#include <optional>

#include <QString>

#include "models/media_info.h"

class QWidget;

namespace pellorin {

class OverlayDialog;

// The "Media information" dialog over `anchor`'s window: the report of
// `info` as selectable plain text in a monospaced font, and "Close". The
// dialog is open when this returns and deletes itself when closed.
// `fileSystemSize` is shown when ffprobe reported no size.
OverlayDialog* openMediaInfoDialog(QWidget* anchor, const MediaInfo& info,
                                   std::optional<qint64> fileSystemSize = std::nullopt);

}  // namespace pellorin
