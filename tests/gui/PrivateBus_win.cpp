/*
 * Starts nothing: start() reports failure and the destructor has no child.
 */
#include "PrivateBus.h"

PrivateBus::~PrivateBus() = default;

bool PrivateBus::start()
{
    return false;
}
