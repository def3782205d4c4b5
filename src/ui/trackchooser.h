// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/container.h"

#include <QDialog>

#include <optional>
#include <vector>

class QTreeWidget;

// The short list a container with several DTS tracks brings: each track's
// number, language, title, channels and duration, the first one chosen.
class TTrackChooser : public QDialog
{
    Q_OBJECT

public:
    TTrackChooser(const QString &fileName, const std::vector<quarnel::AudioTrack> &tracks, bool hasVideo,
                  QWidget *parent = nullptr);

    // The number of the track chosen (AudioTrack::number).
    int Chosen() const;

    // Asks which of the tracks to open; none when cancelled.
    static std::optional<int> Choose(QWidget *parent, const QString &fileName,
                                     const std::vector<quarnel::AudioTrack> &tracks, bool hasVideo);

private:
    QTreeWidget *m_tracks = nullptr;
};
