// Internal: the parts of the Qt front end shared by the sources.
#pragma once

namespace vcl {
// Back to the default responder, as if no service had been chosen.
void resetPromptService();
} // namespace vcl

namespace vcl::frontend {

// Font substitutes and the Qt prompt service (unless a service was set).
void attach();
// The prompt service was chosen by the program or a test.
void markPromptServiceSet();
bool promptServiceSet();
void clearPromptServiceSet();

} // namespace vcl::frontend
