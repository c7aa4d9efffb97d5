#pragma once
// The rights checks of the panel's actions, made where the actions run. A
// refusal is told to the operator.

// An administrator is logged on.
bool RequireAdministrator();
// Somebody (administrator or user) is logged on.
bool RequireLogOn();
// Somebody is logged on; tells the operator nothing.
bool SomebodyLoggedOn();
