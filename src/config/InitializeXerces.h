// The plug-in's own initialisation of Xerces-C. A plug-in linked with a private copy of Xerces-C (the Windows
// DLL) is the only one that can initialise that copy; where the host shares its Xerces-C, the initialisation
// is counted, so the host's own Initialize and Terminate keep working as before.
#pragma once

// Initialises Xerces-C once per process; never terminates it, since a device or a host may still use it.
// Raises what Xerces-C raises when the initialisation fails, and tries again on the next call.
void InitializeXerces();
