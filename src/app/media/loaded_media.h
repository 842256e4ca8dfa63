#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "models/media_info.h"
#include "services/fast_copy_cut.h"

namespace pellorin {

// The media file that is loaded and what has been learnt of it. The home
// state holds one, changed by the media operations (media/home_media.cpp)
// and read everywhere else through PellorinHome::loadedMedia().
struct LoadedMedia {
    // The path of the last load that got past its checks, empty before the
    // first. The export, the output names, the checks, the project save and
    // the background jobs read this, never the input field.
    QString path;
    // Whether a media file is loaded: the one question every enabling rule
    // asks. The input field's text has no part in it.
    bool isLoaded() const { return !path.isEmpty(); }
    // What ffprobe reported, once it has.
    std::optional<MediaInfo> probe;

    // The keyframe scan: the times, and the same scan read as a Fast Copy
    // listing of the whole file with the path it was made of (null until the
    // scan has finished).
    QList<std::chrono::microseconds> keyframes;
    std::shared_ptr<const fastcopy::KeyframeListing> keyframeIndex;
    QString keyframeIndexPath;

    // The timeline pictures: the thumbnail files in time order and the
    // waveform file (its picture, decoded once, is the timeline's).
    QList<QString> thumbnailFiles;
    std::optional<QString> waveformFile;

    // Raised by each load's reset and by each start of a job of that kind:
    // only the latest job applies its result, progress and running flag.
    int keyframeJobSerial = 0;
    int thumbnailJobSerial = 0;
    int waveformJobSerial = 0;

    // Another file is loading: everything learnt of the last one goes, and
    // its jobs still running apply nothing more.
    void reset(const QString& newPath)
    {
        path = newPath;
        probe.reset();
        keyframes.clear();
        keyframeIndex.reset();
        keyframeIndexPath.clear();
        thumbnailFiles.clear();
        waveformFile.reset();
        ++keyframeJobSerial;
        ++thumbnailJobSerial;
        ++waveformJobSerial;
    }
};

}  // namespace pellorin
