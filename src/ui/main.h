#pragma once

#include "stream/frameindex.h"
#include "stream/handybits.h"
#include "ui/filestamp.h"
#include "ui/jobrunner.h"
#include "writing/joinentry.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QCloseEvent;
class QDropEvent;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QResizeEvent;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class TElidedLabel;
class TSampleSelector;
class TSpinEdit;

// The main window: a status bar and three pages, one to cut a run of frames
// out of a stream, one to join streams and one about the program. Every
// control is named as in its layout, so tests find it by object name. The
// public slots are the controls' event routines.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The trim page's measurements of its source and of the cut.
    std::int64_t SourceSize = 0;
    std::int64_t SourceFrameSize = 0;
    std::int32_t SourceFrames = 0;
    double SourceDuration = 0.0;
    double SecondsPerFrame = 0.0;
    std::int64_t TargetSize = 0;
    std::int64_t TargetFrameSize = 0;
    std::int64_t TargetFrames = 0;

    // The number of rows of the join list.
    int FileCount = 0;

    // Runs work on a worker thread while the window shows the status text
    // (left as it is when empty), the hourglass, the progress and the Cancel
    // button beside it, and takes no other input; button, if any, is
    // disabled meanwhile. Afterwards the window is as before and the status
    // "Ready..." ("Cancelled." first, after a cancellation). done runs only
    // when the work completed; an error of the work reaches the error box.
    // Nothing starts while another job runs.
    void RunJob(const QString &status, QPushButton *button, TJobRunner::Work work,
                std::function<void()> done = {});
    bool IsBusy() const;

signals:
    // A job has ended and the window has dealt with its end.
    void JobFinished();

public slots:
    void FormCreate();

    // Trim page.
    void SclickClick();
    void DclickClick();
    void updateledClick();
    void fromspinnerChange();
    void tospinnerChange();
    void ss1Change();
    void mleftClick();
    void mrightClick();
    void savebuttonClick();

    // Join page.
    void c_AddClick();
    void c_ClearClick();
    void c_DeleteClick();
    void MoveUpButClick();
    void MoveDownButClick();
    void lv1Click();
    void lv1SelectItem(QTableWidgetItem *Item, bool Selected);
    void EnterRepeatButClick();
    void c_SaveClick();
    void checkitbutClick();

    // Status bar.
    void cancelbuttonClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateTrimPage(QWidget *page);
    void CreateJoinPage(QWidget *page);
    void CreateAboutPage(QWidget *page);
    void CreateDialogs();

    // How a control follows the window when it grows past its default size:
    // by none, half, the other half or all of the growth, in each direction.
    enum class Share { None, Half, Rest, All };
    struct Anchor
    {
        QWidget *widget;
        QRect base; // at the default size
        Share moveX, growX, moveY, growY;
    };
    void AnchorControls();
    void LayOut();

    // Shows a file dialog; once accepted, its folder is remembered for the
    // next time it opens, in this run or a later one.
    bool ExecFileDialog(QFileDialog *dialog);

    // Drags of local files onto the trim page and the join list: a file
    // dropped is taken as if chosen in the page's open dialog.
    bool DragEvent(QObject *watched, QEvent *event);
    QStringList DroppedFiles(const QDropEvent *event) const;

    // The status bar's text, painted at once, so that each one shows even
    // when the next follows before the event loop paints.
    void SetStatus(const QString &text);
    void ShowProgress(std::int64_t done, std::int64_t total);

    // Asks for the target file in savd1, which proposes the name chosen last;
    // an empty name when the user cancels.
    QString ChooseTarget();
    bool ConfirmOverwrite();

    // Input the window takes no part of while a job runs.
    bool IsBlockedInput(QObject *watched, QEvent *event) const;

    // Trim page: measures the source, the fields following when done.
    void MeasureSource(const QString &fileName);
    void ShowSource(std::shared_ptr<const quarnel::FrameIndex> index);
    // Seconds from the source's start to the start of a frame.
    double FrameTime(std::int32_t frame) const;
    // The source's summary beside the status text, on the trim page only.
    void ShowSummary();
    // Gives the summary the room the status text leaves it.
    void FitSummary();

    // Sizes the join list's columns to their texts and the list's width.
    void FitJoinColumns();

    // Join page: probes the files in turn, appending a row for each stream.
    void AddFiles(const QStringList &fileNames);

    // The join list: each row holds a JoinEntry's texts, Number first.
    void AppendRow(const quarnel::JoinEntry &entry);
    // The row's stream as measured; its tooltip is the stream's summary.
    void SetRowStream(int row, std::shared_ptr<const quarnel::FrameIndex> index);
    std::shared_ptr<const quarnel::FrameIndex> RowStream(int row) const;
    quarnel::JoinEntry RowEntry(int row) const;
    int SelectedRow() const;
    void ExchangeNumbers(int row, int otherRow);
    void RemoveRow(int row);
    // Measures the rows' files again and shows what they hold now.
    void RemeasureRows(const QList<int> &rows);
    // Whether the listed streams may be joined: refuses packings that differ,
    // asks about sample rates or channels that differ.
    bool MayJoin();

    TJobRunner *m_jobs = nullptr;
    QStatusBar *sb1 = nullptr;
    QProgressBar *saveprogress = nullptr;
    QPushButton *cancelbutton = nullptr;
    QTimer *m_readyTimer = nullptr; // "Ready..." a moment after "Cancelled."
    TElidedLabel *summarylabel = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QFileDialog *opd1 = nullptr;
    QFileDialog *opd2 = nullptr;
    QFileDialog *savd1 = nullptr;
    std::vector<Anchor> m_anchors;
    int m_pathColumnWidth = 0; // at the default size
    std::array<int, 7> m_columnWidths{}; // the join list's, at the least
    int m_listGrowth = 0;                // the join list's width beyond its default

    // Trim page.
    TFileStamp m_sourceStamp; // the source as it was measured
    std::shared_ptr<const quarnel::FrameIndex> m_sourceIndex;
    QLineEdit *sourcefile = nullptr;
    QPushButton *Sclick = nullptr;
    QLineEdit *destfile = nullptr;
    QPushButton *Dclick = nullptr;
    QLineEdit *s_sizefield = nullptr;
    QLineEdit *s_samplesizefield = nullptr;
    QLineEdit *s_samplesfield = nullptr;
    QLineEdit *s_durationfield = nullptr;
    QLineEdit *d_sizefield = nullptr;
    QLineEdit *d_samplesizefield = nullptr;
    QLineEdit *d_samplesfield = nullptr;
    QLineEdit *d_durationfield = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QLabel *fromlabel = nullptr;
    TSpinEdit *fromspinner = nullptr;
    QLabel *tolabel = nullptr;
    TSpinEdit *tospinner = nullptr;
    QPushButton *mleft = nullptr;
    QPushButton *mright = nullptr;
    QPushButton *updateled = nullptr;
    TSampleSelector *ss1 = nullptr;
    QPushButton *savebutton = nullptr;

    // Join page.
    QTableWidget *lv1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *fullnamelabel = nullptr;
    QGroupBox *GroupBox4 = nullptr;
    QPushButton *c_Clear = nullptr;
    QPushButton *c_Add = nullptr;
    QPushButton *c_Delete = nullptr;
    QPushButton *MoveUpBut = nullptr;
    QPushButton *MoveDownBut = nullptr;
    QGroupBox *RepeatBox = nullptr;
    TSpinEdit *repeatfield = nullptr;
    QPushButton *EnterRepeatBut = nullptr;
    QPushButton *c_Save = nullptr;
    QPushButton *checkitbut = nullptr;
};
