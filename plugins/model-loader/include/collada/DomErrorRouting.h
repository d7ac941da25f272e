#pragma once
// The COLLADA DOM's errors and warnings become engine reports (errors and
// warnings), which an import routes to the loader's observers; nothing is
// written to the standard output.
namespace collada {

// Installs the routing as the DOM's error handler (once per process).
void installDomErrorRouting();
// A DOM warning or error through the DOM's error handler.
void domWarning(const char* message);
void domError(const char* message);

} // namespace collada
