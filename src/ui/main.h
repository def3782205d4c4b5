#pragma once

#include "writing/copy.h"
#include "writing/joinentry.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateTrimPage(QWidget *page);
    void CreateJoinPage(QWidget *page);
    void CreateAboutPage(QWidget *page);
    void CreateDialogs();

    // The status bar's text, painted at once: the window does not return to
    // its event loop while it measures or copies.
    void SetStatus(const QString &text);
    void ShowProgress(std::int64_t done, std::int64_t total);

    // Asks for the target file in savd1, which proposes the name chosen last;
    // an empty name when the user cancels.
    QString ChooseTarget();
    bool ConfirmOverwrite();

    // Runs a save: the hourglass, the button disabled and the status bar
    // showing "Please wait..." and the copy's progress until it ends, also
    // when it fails.
    void Save(QPushButton *button, const std::function<void(const quarnel::ProgressCallback &)> &job);

    // The join list: each row holds a JoinEntry's texts, Number first.
    void AppendRow(const quarnel::JoinEntry &entry);
    quarnel::JoinEntry RowEntry(int row) const;
    int SelectedRow() const;
    void ExchangeNumbers(int row, int otherRow);

    QStatusBar *sb1 = nullptr;
    QProgressBar *saveprogress = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QFileDialog *opd1 = nullptr;
    QFileDialog *opd2 = nullptr;
    QFileDialog *savd1 = nullptr;

    // Trim page.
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
