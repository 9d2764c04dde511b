#pragma once
// Qt warns on every start when XDG_RUNTIME_DIR is unset (containers, cron,
// CI); a private folder of our own under the temporary folder quiets it.
// Call before the application object is made.
void ensureRuntimeDir();
