// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/overview.h"
#include "stream/frameindex.h"
#include "ui/filestamp.h"

#include <QHash>
#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

class AudioPlayer;
class FrameDetailStrip;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QTimer;
class TBackgroundTask;
class TForm1;
class TSampleSelector;
class TSaveOptions;
class TSpinEdit;
class WaveformStrip;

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

// The trim page: a source stream, the run of its frames to cut (one
// selection that the spin edits, the selector and the target fields all
// show) and the target it is saved to.
class TTrimPage : public QWidget
{
    Q_OBJECT

public:
    explicit TTrimPage(TForm1 *form);

    const TFrameSelection &Selection() const { return m_selection; }
    // Clamped to the source's frames, at least one frame.
    void SetSelection(TFrameSelection selection);
    const std::shared_ptr<const quarnel::FrameIndex> &Source() const { return m_sourceIndex; }
    // The source's one-line summary; empty when nothing is known of it.
    QString Summary() const;

    // The measurements of the source and of the cut.
    std::int64_t SourceSize = 0;
    std::int64_t SourceFrameSize = 0;
    std::int32_t SourceFrames = 0;
    double SecondsPerFrame = 0.0;
    std::int64_t TargetSize = 0;
    std::int64_t TargetFrameSize = 0;
    std::int64_t TargetFrames = 0;

    void MeasureSource(const QString &fileName);

    // The frames a listen button plays, within the selection.
    static constexpr double ListenSeconds = 3.0;
    TFrameSelection ListenRange(TListenPart part) const;
    TMarker DetailMarker() const { return m_detailMarker; }
    // The waveform's computation, on a thread of its own.
    TBackgroundTask *OverviewTask() const { return m_overviewTask; }

signals:
    void SummaryChanged();
    // The waveform shows new levels: those of the first pass, or complete.
    void OverviewShown(bool complete);
    // The detail strip shows the levels of the frames in view.
    void DetailShown();
    // The check of a saved file has ended, passed or not.
    void SavedFileChecked(bool passed);

public slots:
    void SclickClick();
    void DclickClick();
    void updateledClick();
    void fromspinnerChange();
    void tospinnerChange();
    void ss1Change();
    void mleftClick();
    void mrightClick();
    void savebuttonClick();
    void splitbuttonClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowSource(std::shared_ptr<const quarnel::FrameIndex> index);
    // The selection as the boxes show it, pending typed values committed.
    void CommitTypedValues();
    QString TimeAt(std::int32_t frame) const;
    QString RangeTime(std::int32_t from, std::int32_t to) const;
    // "1:02:03.456", as a time may be typed: the frame's start, to the
    // millisecond below it, so that typed back it names the same frame.
    QString TypedTime(std::int32_t frame) const;
    void TimeTyped(QLineEdit *edit);
    // The waveform, the detail strip and the time boxes show the selection.
    void FollowSelection(const TFrameSelection &before);
    void StartOverview();
    QString OverviewKey(int columns) const;
    void CentreDetail();
    void RequestDetail(int first, int count);
    void ShowDetailLevels(int first, int count);
    void DetailPicked(int frame);
    void Listen(TListenPart part);
    void ShowListenState();
    // Verifies a saved file as a job of the window's, then measures the
    // source again when the file was saved over it.
    void CheckSaved(const std::filesystem::path &target, const QString &targetName, bool remeasure);
    std::filesystem::path SourcePath() const;

    TForm1 *m_form;
    TFrameSelection m_selection;
    TFileStamp m_sourceStamp; // the source as it was measured
    std::shared_ptr<const quarnel::FrameIndex> m_sourceIndex;
    bool m_targetChosen = false; // for this source: then proposed again

    QLineEdit *m_sourceName = nullptr;
    QPushButton *m_chooseSource = nullptr;
    QLineEdit *m_targetName = nullptr;
    QPushButton *m_chooseTarget = nullptr;
    QLineEdit *m_sourceSize = nullptr;
    QLineEdit *m_sourceFrameSize = nullptr;
    QLineEdit *m_sourceFrames = nullptr;
    QLineEdit *m_sourceDuration = nullptr;
    QLineEdit *m_targetSize = nullptr;
    QLineEdit *m_targetFrameSize = nullptr;
    QLineEdit *m_targetFrames = nullptr;
    QLineEdit *m_targetDuration = nullptr;
    QGroupBox *m_cutBox = nullptr;
    QLabel *m_fromTime = nullptr;
    TSpinEdit *m_from = nullptr;
    QLabel *m_toTime = nullptr;
    TSpinEdit *m_to = nullptr;
    TSampleSelector *m_selector = nullptr;
    QPushButton *m_save = nullptr;
    TSaveOptions *m_saveOptions = nullptr;
    QPushButton *m_split = nullptr;

    WaveformStrip *m_waveform = nullptr;
    FrameDetailStrip *m_detail = nullptr;
    QLineEdit *m_fromTimeEdit = nullptr;
    QLineEdit *m_toTimeEdit = nullptr;
    std::array<QPushButton *, 3> m_listen{};
    QPushButton *m_stop = nullptr;
    QShortcut *m_stopKey = nullptr;
    QCheckBox *m_checkSaved = nullptr;
    AudioPlayer *m_player = nullptr;

    TBackgroundTask *m_overviewTask = nullptr;
    QTimer *m_overviewTimer = nullptr; // a computation for the new width, once resizing rests
    // The complete waveforms of this run, by source, its state and the columns.
    QHash<QString, std::vector<quarnel::OverviewColumn>> m_overviews;
    QString m_overviewKey; // that of the waveform shown or being computed
    TBackgroundTask *m_detailTask = nullptr;
    TMarker m_detailMarker = TMarker::Start;
    bool m_picking = false; // the detail strip itself moves the marker
    // Levels of the source's frames decoded for the detail strip, DetailBars to a frame.
    static constexpr int DetailBars = 8;
    std::unordered_map<std::int32_t, std::array<quarnel::OverviewColumn, DetailBars>> m_detailLevels;
};
