#pragma once
// The desktop's session message bus, which the toolkit looks for at start.

// Where no session bus runs (no address in the environment and none at its
// usual place in the runtime folder), tells the toolkit's bus library that
// there is none, so that it does not start one of its own that outlives the
// program. Where one runs, changes nothing. Call before the application
// object is made.
void LeaveSessionBusAlone();
