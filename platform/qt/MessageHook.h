#pragma once
// The application's message hook: the toolkit's input events on a window,
// translated into the old desktop's messages and handed to OnMessage.

#include "Application.h"

class QEvent;
class QObject;

// Whether the hook took the event; false when there is no hook or the event
// is no message.
bool PassToMessageHook(const TMessageEvent& OnMessage, QObject* watched, QEvent* e);
