// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/messages.h"
#include "ui/jobrunner.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TPageHost;
class QWidget;

// A stream repaired: its replacements, a line each, then the summary.
struct TRepairedStream
{
    std::vector<quarnel::Message> lines;
    std::int64_t frames = 0;
    std::int64_t bytes = 0;
    QString sourceName;
    QString targetName;
};

// Repairs a stream into a new file, as `quarnel-cli repair` does: every
// damaged stretch and every frame the decoder rejects replaced by as many
// silent frames as the time it covered, so that every later frame keeps its
// time. Offered where a check or a save found damage; the target is asked
// for, a name beside the source proposed, and the source is replaced only
// when the user agrees to it.
class TRepairController : public QObject
{
    Q_OBJECT

public:
    TRepairController(TPageHost *host, QWidget *parent);

    // A message box with text and the file's name beneath, and beside its
    // OK a button that repairs the file.
    void OfferRepair(QMessageBox::Icon icon, const QString &text, const QString &fileName);
    // Asks for the target and repairs the file into it.
    void Repair(const QString &fileName);

    // The name proposed for a repaired copy: "NAME-repaired.EXT" beside it.
    static QString ProposedTarget(const QString &fileName);
    // The job that measures every frame of source, decodes each, and writes
    // the repair to target (all or nothing); replacing a file only when
    // replace says so.
    static TJob RepairJob(const QString &sourceName, const QString &targetName, bool replace,
                          std::function<void(const TRepairedStream &)> done);

signals:
    void Repaired(const TRepairedStream &repaired);

private:
    void ShowRepaired(const TRepairedStream &repaired);

    TPageHost *m_host;
    QWidget *m_parent;
};
