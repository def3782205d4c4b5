// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "writing/reframe.h"

#include <QWidget>

#include <filesystem>

class QCheckBox;
class QComboBox;

// How a page writes the frames it saves: their cores only, and on the trim
// page also the packing or a DTS-CD WAV file. The choices stay as set from
// save to save. On the trim page they stand in a group box of their own.
class TSaveOptions : public QWidget
{
    Q_OBJECT

public:
    // With targetChoices, the packings and "DTS-CD WAV" as well as "Core only".
    // The controls are named after the group: name_coreonly, name_target.
    TSaveOptions(QWidget *parent, const char *name, bool targetChoices);

    // What is written, as the choices stand. The choice of packing, or of
    // "as the source" when none.
    enum class Target {
        AsSource,
        Be16,
        Le16,
        Be14,
        Le14,
        DtsCdWav
    };
    Target TargetChoice() const;
    void SetTargetChoice(Target target);
    bool CoreOnly() const;
    void SetCoreOnly(bool coreOnly);

    // Whether the frames are written other than as the source holds them.
    bool Rewrites() const { return CoreOnly() || TargetChoice() != Target::AsSource; }
    // The file name suffix of the target: ".wav" for a WAV file, else ".dts".
    QString Suffix() const;
    // The format the frames of index are written in. Fails with IoError
    // where a DTS CD can't hold the stream.
    quarnel::FrameFormat Format(const quarnel::FrameIndex &index, const std::filesystem::path &path) const;

signals:
    void Changed();

private:
    QCheckBox *m_coreOnly = nullptr;
    QComboBox *m_target = nullptr;
};
