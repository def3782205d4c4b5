// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/container.h"
#include "stream/frameindex.h"
#include "stream/position.h"
#include "stream/streamsource.h"
#include "ui/jobrunner.h"
#include "ui/savechoices.h"
#include "writing/delay.h"
#include "writing/split.h"
#include "writing/writejob.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

// The run of frames the trim page cuts: count frames from first on.
struct TFrameSelection
{
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::int32_t end() const { return first + count; }
    bool operator==(const TFrameSelection &) const = default;
};

// What a listen button plays: a few seconds from the start marker, the few
// seconds that end at the end marker, or the whole selection.
enum class TListenPart {
    Start,
    End,
    Selection
};

// The marker the detail strip shows.
enum class TMarker {
    Start,
    End
};

// Why a source is measured: chosen anew, measured again once a save wrote
// over it, or read again after a save found it other than measured.
enum class TMeasureReason {
    New,
    SavedOver,
    Reread
};

// A source as a measurement found it: none where the name names no file,
// nor where it is a container of several DTS tracks, one to be chosen.
struct TMeasuredSource
{
    QString fileName;
    std::shared_ptr<const quarnel::StreamSource> source;
    TMeasureReason reason = TMeasureReason::New;
    bool full = false;
    std::vector<quarnel::AudioTrack> tracks; // to choose from
    bool hasVideo = false;
};

// A cut to save, as checked before the user is asked about its target.
struct TCutRequest
{
    std::shared_ptr<const quarnel::StreamSource> source;
    TFrameSelection selection;
    std::vector<quarnel::WritePiece> pieces; // the selection's frames, after the delay's silence or without its frames
    quarnel::FrameFormat format;
    QString targetName;
    std::filesystem::path target;
    bool ontoSource = false;
    bool newTarget = false; // no file of its name when it was asked for
    bool matroska = false;  // a Matroska audio file of the frames
};

// A cut saved.
struct TSavedCut
{
    std::int64_t frames = 0;
    std::int64_t bytes = 0;
    QString targetName;
    bool ontoSource = false;
};

// What the trim page works on: a source stream as it was measured (its name,
// stamp and frames), the one run of its frames to cut, the target and how it
// is written. It words its figures and times for the page, and builds the
// page's jobs: each one function that builds what to write and calls the
// core, for the window to run.
class TTrimSession : public QObject
{
    Q_OBJECT

public:
    explicit TTrimSession(QObject *parent = nullptr);

    // The source: the name shown, and what was measured under it.
    const QString &SourceName() const { return m_sourceName; }
    std::filesystem::path SourcePath() const;
    // The file the stream was measured in, as it was then.
    quarnel::FileIdentity SourceIdentity() const;
    const std::shared_ptr<const quarnel::FrameIndex> &Source() const { return m_index; }
    const std::shared_ptr<const quarnel::StreamSource> &Stream() const { return m_source; }
    // Throws IoError unless the source is still the file that was measured,
    // so that a cut holds the frames the page promises.
    void CheckSource() const;
    // The source's one-line summary, naming the container and track a
    // track comes from; empty when nothing is known of it.
    QString Summary() const;
    // The audio track of the container the stream is, as the container
    // counts them; none for a stream that is a file of its own.
    std::optional<int> SourceTrack() const;

    // Its measurements, and those of the cut.
    std::int64_t SourceSize() const { return m_info.Size; }
    std::int64_t SourceFrameSize() const { return m_info.FrameSize; }
    std::int32_t SourceFrames() const { return m_info.Frames; }
    double SecondsPerFrame() const { return m_secondsPerFrame; }
    QString SourceFrameSizeText() const;
    // The target as the save would write it, as the save choices stand:
    // none, with TargetProblem() saying why, where the save would refuse.
    const std::optional<quarnel::TargetEstimate> &Target() const { return m_estimate; }
    const QString &TargetProblem() const { return m_estimateProblem; }
    std::int64_t TargetSize() const { return m_estimate ? m_estimate->bytes : 0; }
    // The range's frames, with the delay's silent frames or less those it leaves out.
    std::int64_t TargetFrames() const;
    // How long the target plays: the range's time, with the delay's frames.
    QString TargetDuration() const;
    QString TargetFrameSizeText() const;

    // Always reported, also unchanged: the views then show it again.
    const TFrameSelection &Selection() const { return m_selection; }
    void SetSelection(TFrameSelection selection);
    // Within the source's frames, at least one frame.
    TFrameSelection Clamped(TFrameSelection selection) const;

    // The frames a listen button plays, within the selection.
    static constexpr double ListenSeconds = 3.0;
    TFrameSelection ListenRange(TListenPart part) const;

    // When frame starts ("000:01:02:003 (00)"), how long frames [from, to)
    // play, and the start as a time to type ("1:02.003").
    QString TimeAt(std::int32_t frame) const;
    QString RangeTime(std::int32_t from, std::int32_t to) const;
    QString TypedTime(std::int32_t frame) const;
    // The first frame that starts at or after a typed time [[H:]M:]S[.fff]
    // (a number alone is seconds), or a frame typed as "#N", within the
    // stream; none when the text is neither.
    std::optional<std::int32_t> FrameAtTypedTime(const QString &text) const;

    // The video rate the time boxes count pictures at, and whether they
    // label them drop-frame (29.97 and 59.94); none for times
    // [[H:]M:]S[.fff]. With a rate, TypedTime() is the label of the picture
    // nearest the frame's start and FrameAtTypedTime() also reads a time
    // code, as the frame boundary nearest its picture.
    void SetVideoRate(std::optional<quarnel::VideoRate> rate, bool dropFrame = false);
    const std::optional<quarnel::VideoRate> &VideoRate() const { return m_videoRate; }
    bool DropFrame() const { return m_dropFrame; }
    // With a video rate, how far frame's start lies from that picture:
    // "+0.333 ms"; empty without one.
    QString PictureOffset(std::int32_t frame) const;

    const QString &TargetName() const { return m_targetName; }
    void SetTargetName(const QString &fileName);
    // The name the target dialog proposes: beside the source and named for
    // it until a target is chosen for it, then the one chosen, its suffix
    // following the save choices; empty for the dialog's own.
    QString ProposedTarget() const;
    const TSaveChoices &SaveChoices() const { return m_saveChoices; }
    void SetSaveChoices(const TSaveChoices &choices);
    // The delay the cut is saved with, in milliseconds: silent frames before
    // it, or frames left out of its start (see quarnel::PlanDelay).
    double Delay() const { return m_delayMilliseconds; }
    void SetDelay(double milliseconds);
    // What the delay makes of the selection; none without a delay or where
    // it would leave out every frame.
    std::optional<quarnel::DelayPlan> DelayPlan() const;

    // Measures fileName; a name that names no file is shown, and nothing
    // else changes. After a failure the session keeps the stream it measured
    // last, under its own name, so that a save cuts that stream and no other.
    // A new source starts with the whole stream, no target and the save
    // choices as they first are; one saved over keeps its target and
    // choices; one read again keeps them and the range, by its times,
    // within the stream and never wider, and says so. A container's DTS
    // track is read by its number where one is given, else its only one; a
    // container of several brings TracksFound, and nothing else changes.
    TJob MeasureJob(const QString &fileName, bool full = false, TMeasureReason reason = TMeasureReason::New,
                    std::optional<int> track = std::nullopt);
    // The cut as it stands; throws IoError where the source changed or a
    // rewrite refuses the stream, before anything is asked.
    TCutRequest CutRequest() const;
    // Where the copy finds the source other than measured, it fails with a
    // frame fault, and the source is to be measured again in full.
    TJob SaveJob(const TCutRequest &request);
    // Each part may replace a file only when replaces says so.
    TJob SplitJob(const std::vector<quarnel::SplitPart> &parts, bool replaces);
    // Decodes every frame of the saved file.
    TJob CheckJob(const TSavedCut &saved);

signals:
    // The source's name, or the source itself, has changed.
    void SourceNamed();
    // The file is a container of several DTS tracks: one is to be chosen,
    // and measured as measured says.
    void TracksFound(const TMeasuredSource &measured);
    void SourceChanged();
    void SelectionChanged(const TFrameSelection &before);
    void TargetChanged();
    // The delay set anew for a new source.
    void DelayChanged();
    // The save choices were set back for a new source.
    void SaveChoicesChanged();
    // For an error box and for the status bar.
    void Problem(const QString &text, const QString &fileName);
    void Notice(const QString &text);
    void CutSaved(const TSavedCut &saved);
    // A save found the source other than measured: it is to be read again,
    // every frame, so that the page shows what it holds and the next save
    // leaves the damage out.
    void SourceDamaged();
    void SavedFileChecked(bool passed);
    // The saved file failed the check: what the check found, for a box.
    void CheckFailed(const QString &text, const QString &fileName);

private:
    void SetSource(const TMeasuredSource &measured);
    // The range of the stream measured before, by its times, on this one.
    TFrameSelection KeptSelection(const quarnel::FrameIndex &before) const;
    void Estimate();
    // The pieces a cut writes: the selection, after the delay's silence or
    // without the frames it leaves out. Fails with IoError for a delay that
    // leaves no frame.
    std::vector<quarnel::WritePiece> CutPieces() const;

    QString m_sourceName;
    std::shared_ptr<const quarnel::StreamSource> m_source;
    std::shared_ptr<const quarnel::FrameIndex> m_index; // its frames
    quarnel::StreamInfo m_info;
    double m_secondsPerFrame = 0.0;
    TFrameSelection m_selection;
    QString m_targetName;
    bool m_targetChosen = false; // for this source: then proposed again
    TSaveChoices m_saveChoices;
    std::optional<quarnel::TargetEstimate> m_estimate;
    QString m_estimateProblem;
    quarnel::FrameSizeCache m_frameSizes; // of frames the estimate read
    double m_delayMilliseconds = 0;
    std::optional<quarnel::VideoRate> m_videoRate;
    bool m_dropFrame = false;
};
