/*
 * Hands the parent to QObject, so an object with a parent is deleted with it.
 */
#include "Vudp.h"

Vudp::Vudp(QObject *parent)
    : QObject(parent)
{
}

Vudp::~Vudp() = default;
