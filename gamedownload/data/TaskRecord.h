#pragma once

#include <QString>
#include <QtGlobal>

// The progress of one P2P download task or update task as the game manager
// reports it. P2P tasks fill every field; update tasks leave path, info,
// timeelapsed and connections empty.
struct TaskRecord
{
    QString path; // P2P: target path; its first character is the drive letter
    QString info;
    quint32 type = 0;     // P2P: 0 run, 1 suspend, 2 wait; update: 0 run, 1 wait, 2 finish
    quint32 status = 0;   // P2P: key of DownloadStateNames
    quint32 progress = 0; // percent
    quint64 bytestotal = 0;
    quint64 updatesize = 0;
    quint64 bytestransferred = 0;
    quint32 speed = 0;
    quint32 timeelapsed = 0;
    quint32 timeleft = 0; // whole seconds
    quint32 connections = 0;
};

bool operator==(const TaskRecord &a, const TaskRecord &b);
inline bool operator!=(const TaskRecord &a, const TaskRecord &b)
{
    return !(a == b);
}
