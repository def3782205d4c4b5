// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/repaircontroller.h"

#include "audio/verification.h"
#include "stream/file.h"
#include "stream/streamsource.h"
#include "ui/formhelpers.h"
#include "ui/pagehost.h"
#include "ui/streamtexts.h"
#include "ui/windowtext.h"
#include "writing/delay.h"
#include "writing/repair.h"
#include "writing/writejob.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

using formhelpers::ToPath;

namespace {

// The replacements a box lists; the rest are counted, and all of them are
// in its details.
constexpr int kListedLines = 12;

// Progress over part [from, from + share) of a job's hundredths.
quarnel::ProgressCallback Share(const quarnel::ProgressCallback &progress, int from, int share)
{
    return [progress, from, share](std::int64_t done, std::int64_t total) {
        if (progress)
            progress(from * 100 + (total > 0 ? done * share * 100 / total : 0), 10000);
    };
}

} // namespace

TRepairController::TRepairController(TPageHost *host, QWidget *parent) : QObject(parent), m_host(host), m_parent(parent)
{
}

QString TRepairController::ProposedTarget(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("dts") : info.suffix();
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral("-repaired.") + suffix);
}

void TRepairController::OfferRepair(QMessageBox::Icon icon, const QString &text, const QString &fileName)
{
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, m_parent);
    box.setInformativeText(fileName);
    QPushButton *repair = box.addButton(TWindowText::tr("Repair..."), QMessageBox::ActionRole);
    repair->setToolTip(TWindowText::tr("Write a copy with each damaged stretch and each frame the decoder rejects "
                                       "replaced by silence as long as it played"));
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    if (box.clickedButton() == repair)
        Repair(fileName);
}

void TRepairController::Repair(const QString &fileName)
{
    const QString target = m_host->ChooseTarget(ProposedTarget(fileName));
    if (target.isEmpty())
        return;
    std::error_code ignored;
    const bool ontoSource = std::filesystem::equivalent(ToPath(fileName), ToPath(target), ignored);
    const bool exists = std::filesystem::exists(ToPath(target), ignored);
    // The source is replaced only when the user agrees to it, as any file.
    if (!m_host->MayWriteTarget(target, ontoSource))
        return;
    m_host->RunJob(TWindowText::tr("Repairing..."), nullptr,
                   RepairJob(fileName, target, exists, [this](const TRepairedStream &repaired) {
                       ShowRepaired(repaired);
                       emit Repaired(repaired);
                   }));
}

TJob TRepairController::RepairJob(const QString &sourceName, const QString &targetName, bool replace,
                                  std::function<void(const TRepairedStream &)> done)
{
    return TJob(
        [sourceName, targetName, replace](const quarnel::ProgressCallback &progress) {
            // Every frame walked, so that every damaged stretch is known,
            // then each decoded: a tenth, then most of the job.
            quarnel::MeasureOptions options;
            options.legacy = quarnel::LegacyProbe::ScanFrameSize;
            options.full = true;
            options.progress = Share(progress, 0, 10);
            const auto source = quarnel::StreamSource::Open(ToPath(sourceName), options);
            std::vector<quarnel::RejectedFrame> rejected;
            quarnel::VerifyOptions verify;
            verify.rejected = [&rejected](const quarnel::FrameRejection &rejection) {
                rejected.push_back({rejection.frame, rejection.message});
            };
            verify.progress = Share(progress, 10, 70);
            quarnel::VerifyStream(*source, verify);

            const quarnel::RepairPlan plan = quarnel::PlanRepair(source->index(), rejected);
            quarnel::WriteJob job;
            job.targets.push_back({ToPath(targetName), quarnel::RepairPieces(source, plan)});
            job.replace = replace ? quarnel::Replace::Allowed : quarnel::Replace::Never;
            TRepairedStream repaired;
            repaired.lines = quarnel::RepairMessages(plan);
            if (const auto note = quarnel::CoreOnlySilence(job))
                repaired.lines.push_back(*note);
            const quarnel::WrittenTarget written = quarnel::RunWriteJob(job, Share(progress, 80, 20)).front();
            repaired.frames = written.frames;
            repaired.bytes = written.bytes;
            repaired.sourceName = sourceName;
            repaired.targetName = targetName;
            return repaired;
        },
        std::move(done));
}

void TRepairController::ShowRepaired(const TRepairedStream &repaired)
{
    m_host->ShowSaved(repaired.frames, repaired.bytes, repaired.targetName);
    QStringList lines;
    for (const quarnel::Message &line : repaired.lines)
        lines << TStreamTexts::Text(line);
    QStringList shown = lines.mid(0, kListedLines);
    if (lines.size() > kListedLines + 1)
        shown = lines.mid(0, kListedLines - 1)
            << TWindowText::tr("and %1 more lines").arg(lines.size() - kListedLines + 1);
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(),
                    TWindowText::tr("Repaired into %1:").arg(QFileInfo(repaired.targetName).fileName()),
                    QMessageBox::Ok, m_parent);
    box.setInformativeText(shown.join(u'\n'));
    if (shown.size() < lines.size())
        box.setDetailedText(lines.join(u'\n'));
    box.exec();
}
