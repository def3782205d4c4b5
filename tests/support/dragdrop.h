#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

// Drags the files over the middle of a widget of the window, as the window
// system hands it on: to the first widget there, from that one up, that
// takes drops. With drop, the files are then let go; with force, even when
// the drag was refused, as no window system would.
struct DragOutcome
{
    bool accepted = false; // the drag was taken, as a copy
    bool dropped = false;  // and the drop too
};

inline DragOutcome DragFiles(QWidget *at, const QStringList &fileNames, bool drop = true, bool force = false)
{
    QList<QUrl> urls;
    for (const QString &fileName : fileNames)
        urls.append(fileName.contains(QLatin1String("://")) ? QUrl(fileName) : QUrl::fromLocalFile(fileName));
    QMimeData data;
    data.setUrls(urls);

    QWidget *target = at;
    while (target && !target->acceptDrops())
        target = target->isWindow() ? nullptr : target->parentWidget();
    if (!target)
        return {};
    const QPoint pos = at->mapTo(target->window(), at->rect().center()) - target->mapTo(target->window(), QPoint());
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;

    DragOutcome outcome;
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    outcome.accepted = enter.isAccepted() && enter.dropAction() == Qt::CopyAction && move.isAccepted();
    if ((outcome.accepted || force) && drop) {
        QDropEvent dropped(QPointF(pos), actions, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        outcome.dropped = dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
    }
    return outcome;
}
