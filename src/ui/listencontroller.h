// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/trimsession.h"

#include <QObject>
#include <QString>

#include <array>

class AudioPlayer;
class QPushButton;

// Plays parts of the session's cut on the audio output, and keeps the listen
// buttons and the stop button as playing and the output allow. While
// something plays, Space and Escape stop it wherever the focus is in the
// window; otherwise they do what they always do.
class TListenController : public QObject
{
    Q_OBJECT

public:
    // listen: the buttons of TListenPart::Start, End and Selection.
    TListenController(const std::array<QPushButton *, 3> &listen, QPushButton *stop, const TTrimSession *session,
                      QObject *parent = nullptr);

    bool IsPlaying() const;
    void Play(TListenPart part);
    void Stop();
    void ShowState();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // For the status bar and for an error box.
    void Notice(const QString &text);
    void Problem(const QString &text, const QString &fileName);

private:
    std::array<QPushButton *, 3> m_listen;
    QPushButton *m_stop;
    bool m_watchingKeys = false;
    const TTrimSession *m_session;
    AudioPlayer *m_player = nullptr;
};
