#pragma once
// The desktop's online-accounts settings, where a Google account (and with it
// Google Drive in the file manager) is added: GNOME's Settings › Online
// Accounts. Other desktops have no such page here, so callers hide what
// would lead to it. Main thread.
namespace korvane::platform::OnlineAccounts {

// Whether this desktop has the page (GNOME with its settings program).
bool available();
// Opens the page; false when it can't be opened.
bool open();

}  // namespace korvane::platform::OnlineAccounts
