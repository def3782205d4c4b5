// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/trimsession.h"

#include <QObject>
#include <QString>

#include <array>

class AudioPlayer;
class QPushButton;
class QShortcut;

// Plays parts of the session's cut on the audio output, and keeps the listen
// buttons, the stop button and its key as playing and the output allow.
class TListenController : public QObject
{
    Q_OBJECT

public:
    // listen: the buttons of TListenPart::Start, End and Selection.
    TListenController(const std::array<QPushButton *, 3> &listen, QPushButton *stop, QShortcut *stopKey,
                      const TTrimSession *session, QObject *parent = nullptr);

    void Play(TListenPart part);
    void Stop();
    void ShowState();

signals:
    // For the status bar and for an error box.
    void Notice(const QString &text);
    void Problem(const QString &text, const QString &fileName);

private:
    std::array<QPushButton *, 3> m_listen;
    QPushButton *m_stop;
    QShortcut *m_stopKey;
    const TTrimSession *m_session;
    AudioPlayer *m_player = nullptr;
};
