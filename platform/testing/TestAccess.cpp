/*
 * Reads the timer's and the frame meter's figures through FImpl, whose full types the two Impl
 * headers give.
 */
#include "TestAccess.h"

#include "FrameMeterImpl.h"
#include "TimerImpl.h"

int TTestAccess<TTimer>::Period(const TTimer* Timer) { return Timer->FImpl->period; }

int TTestAccess<TFrameMeter>::Frames(const TFrameMeter* Meter) { return Meter->FImpl->Count(); }

const std::string& TTestAccess<TFrameMeter>::Caption(const TFrameMeter* Meter) { return Meter->FImpl->caption; }
