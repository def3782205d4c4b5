#include "ui/main.h"

#include "controls/sampleselector.h"
#include "stream/extended.h"
#include "stream/file.h"
#include "stream/frameindex.h"
#include "stream/ioerror.h"
#include "ui/elidedlabel.h"
#include "ui/filestamp.h"
#include "ui/formhelpers.h"
#include "ui/spinedit.h"
#include "ui/streamtexts.h"
#include "writing/extract.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>
#include <memory>
#include <string>

using namespace formhelpers;
using quarnel::Extended;

void TForm1::SclickClick()
{
    if (!ExecFileDialog(opd1))
        return;
    MeasureSource(opd1->selectedFiles().value(0));
}

void TForm1::MeasureSource(const QString &fileName)
{
    const QString wait = tr("Please Wait...");

    struct Measured
    {
        bool exists = false;
        TFileStamp stamp;
        std::shared_ptr<const quarnel::FrameIndex> index;
    };
    const auto measured = std::make_shared<Measured>();
    const std::filesystem::path path = ToPath(fileName);
    RunJob(wait, nullptr,
           [path, measured](const quarnel::ProgressCallback &progress) {
               // A name that names no file is shown, and nothing else changes.
               if (!quarnel::FileExists(path))
                   return;
               // Taken first: a file changed while it is measured is stale.
               measured->stamp = TFileStamp::Of(path);
               quarnel::MeasureOptions options;
               options.legacy = quarnel::LegacyProbe::ScanFrameSize;
               options.progress = progress;
               measured->index = std::make_shared<const quarnel::FrameIndex>(quarnel::FrameIndex::Measure(path, options));
               measured->exists = true;
           },
           // After a failure the page goes on showing the stream it measured
           // last, under its own name, so that a save cuts that stream and no
           // other.
           [this, fileName, measured] {
               sourcefile->setText(fileName);
               if (measured->exists) {
                   m_sourceStamp = measured->stamp;
                   ShowSource(measured->index);
               }
           });
}

void TForm1::ShowSource(std::shared_ptr<const quarnel::FrameIndex> index)
{
    m_sourceIndex = std::move(index);
    const quarnel::StreamInfo info = m_sourceIndex->streamInfo();
    SourceSize = info.Size;
    SourceFrameSize = info.FrameSize;
    SourceFrames = info.Frames;
    SourceDuration = info.Duration;
    SecondsPerFrame = quarnel::ExtendedQuotient(SourceDuration, SourceFrames);

    // With the start at or past the new end, setting the frame count would
    // leave the selector's start above its end; the end spin edit and the
    // selector would then push each other back and forth for ever. The
    // range starts at frame 0 afterwards anyway.
    if (ss1->Sel_Min() >= SourceFrames)
        ss1->SetSel_Min(0);
    ss1->SetSamples(SourceFrames);
    ss1->SetSel_Min(0);
    ss1->SetSel_Max(SourceFrames);

    fromspinner->SetMinValue(0);
    fromspinner->SetMaxValue(SourceFrames);
    fromspinner->SetValue(0);
    tospinner->SetMinValue(0);
    tospinner->SetMaxValue(SourceFrames);
    tospinner->SetValue(SourceFrames);

    s_sizefield->setText(Decimal(SourceSize));
    s_samplesizefield->setText(QString::fromStdString(m_sourceIndex->frameSizeText()));
    s_samplesfield->setText(Decimal(SourceFrames));
    s_durationfield->setText(TimeCode(SourceDuration));

    // The spin edits' routines recompute the target only when a value
    // changed; a new stream of as many frames needs it all the same.
    updateledClick();
    ShowSummary();

    GroupBox3->setEnabled(true);
    Dclick->setEnabled(true);
}

double TForm1::FrameTime(std::int32_t frame) const
{
    // Frames whose headers were read play as long as they say; the others
    // all as long as the average.
    if (m_sourceIndex && m_sourceIndex->fromHeaders())
        return m_sourceIndex->startTime(frame);
    return quarnel::ExtendedProduct(frame, SecondsPerFrame);
}

void TForm1::ShowSummary()
{
    // A stream measured by its sync words alone has nothing to tell.
    const bool known = m_sourceIndex && m_sourceIndex->fromHeaders();
    summarylabel->SetFullText(known ? TStreamTexts::Summary(*m_sourceIndex) : QString());
    summarylabel->setVisible(known && PageControl1->currentIndex() == 0);
    FitSummary();
}

void TForm1::DclickClick()
{
    const QString fileName = ChooseTarget();
    if (fileName.isEmpty())
        return;
    destfile->setText(fileName);
    savebutton->setEnabled(true);
}

void TForm1::updateledClick()
{
    const std::int32_t from = fromspinner->Value();
    const std::int32_t to = tospinner->Value();
    TargetFrames = std::int64_t{to} - from;
    TargetFrameSize = SourceFrameSize;
    const bool fromHeaders = m_sourceIndex && m_sourceIndex->fromHeaders();
    TargetSize = fromHeaders ? m_sourceIndex->rangeBytes(from, to - from) : TargetFrames * SourceFrameSize;
    d_samplesfield->setText(Decimal(TargetFrames));
    d_sizefield->setText(Decimal(TargetSize));
    d_samplesizefield->setText(fromHeaders ? QString::fromStdString(m_sourceIndex->frameSizeText(from, to - from))
                                           : Decimal(TargetFrameSize));

    fromlabel->setText(TimeCode(FrameTime(from)));
    tolabel->setText(TimeCode(FrameTime(to)));
    if (fromHeaders) {
        d_durationfield->setText(TimeCode(FrameTime(to) - FrameTime(from)));
        return;
    }
    const Extended end = Extended(tospinner->Value()) * SecondsPerFrame;
    const Extended start = Extended(fromspinner->Value()) * SecondsPerFrame;
    d_durationfield->setText(TimeCode(static_cast<double>(end - start)));
}

void TForm1::fromspinnerChange()
{
    if (fromspinner->Value() > std::int64_t{tospinner->Value()} - 1)
        fromspinner->SetValue(tospinner->Value() - 1);
    updateledClick();
    ss1->SetSel_Min(fromspinner->Value());
}

void TForm1::tospinnerChange()
{
    if (tospinner->Value() < std::int64_t{fromspinner->Value()} + 1)
        tospinner->SetValue(fromspinner->Value() + 1);
    updateledClick();
    ss1->SetSel_Max(tospinner->Value());
}

void TForm1::ss1Change()
{
    fromspinner->SetValue(ss1->Sel_Min());
    tospinner->SetValue(ss1->Sel_Max());
}

void TForm1::mleftClick()
{
    if (ss1->Sel_Min() >= 1) {
        ss1->SetSel_Min(ss1->Sel_Min() - 1);
        ss1->SetSel_Max(ss1->Sel_Max() - 1);
    }
}

void TForm1::mrightClick()
{
    if (ss1->Sel_Max() <= ss1->Samples() - 1) {
        ss1->SetSel_Max(ss1->Sel_Max() + 1);
        ss1->SetSel_Min(ss1->Sel_Min() + 1);
    }
}

namespace {

// Throws unless the source is still the file that was measured: a cut of a
// changed file would not hold the frames the page promises.
void CheckSource(const std::filesystem::path &source, const TFileStamp &measured)
{
    // Translated where it is shown, as the core's messages are.
    const std::string changed =
        QT_TRANSLATE_NOOP("TApplication", "The source file has changed since it was measured. Choose it again.");
    if (TFileStamp::Of(source) != measured)
        throw quarnel::IoError(changed, source);
}

} // namespace

void TForm1::savebuttonClick()
{
    const QString wait = tr("Please wait...");

    const std::filesystem::path source = ToPath(sourcefile->text());
    const std::filesystem::path target = ToPath(destfile->text());
    CheckSource(source, m_sourceStamp);
    if (quarnel::FileExists(target) && !ConfirmOverwrite())
        return;
    std::error_code ignored;
    const bool ontoSource = std::filesystem::equivalent(source, target, ignored);

    RunJob(wait, savebutton,
           [source, target, stamp = m_sourceStamp, from = fromspinner->Value(),
            frames = static_cast<std::int32_t>(TargetFrames),
            index = m_sourceIndex](const quarnel::ProgressCallback &progress) {
               // Once more: the question may have stood a while.
               CheckSource(source, stamp);
               quarnel::ExtractFrameRange(*index, source, target, from, frames, progress);
           },
           // The fields then show what the source holds now.
           [this, ontoSource] {
               if (ontoSource)
                   MeasureSource(sourcefile->text());
           });
}
