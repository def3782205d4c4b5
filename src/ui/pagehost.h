// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/jobrunner.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QPushButton;

// What a page asks of the window it stands in: to run its jobs, to choose
// files in the window's dialogs, to ask before a file is replaced, and to say
// in the status bar what happened.
class TPageHost
{
public:
    // Runs the job while the window shows the status text (left as it is
    // when empty), the hourglass, the progress and the Cancel button beside
    // it, and takes no other input; button, if any, is disabled meanwhile,
    // and so are the join list's commands. Afterwards the window is as
    // before and the status "Ready..." ("Cancelled." first, after a
    // cancellation); an error of the work is shown in the error box before
    // the job's failed runs. Nothing starts while another job runs.
    virtual void RunJob(const QString &status, QPushButton *button, TJob job) = 0;

    // The file chosen in the open dialog; empty when the user cancels.
    virtual QString ChooseSource() = 0;
    // The files chosen in the add dialog; none when the user cancels.
    virtual QStringList ChooseSources() = 0;
    // Asks for a target; proposal, when given, is the name proposed, else
    // the one chosen last. An empty name when the user cancels.
    virtual QString ChooseTarget(const QString &proposal) = 0;
    // Whether the target may be written: never a folder; an existing file
    // only when the user agrees, told when it is a source.
    virtual bool MayWriteTarget(const QString &fileName, bool isSource) = 0;

    // "Saved N frames (SIZE) to NAME."
    virtual void ShowSaved(std::int64_t frames, std::int64_t bytes, const QString &fileName) = 0;
    virtual void ShowNotice(const QString &text) = 0;

protected:
    ~TPageHost() = default;
};
