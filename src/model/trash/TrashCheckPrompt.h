#pragma once
// The system text of the Trash risk check: the advisor's common opening
// followed by the final-safety instructions.
#include <QString>

namespace korvane::TrashCheckPrompt {

QString system();

}  // namespace korvane::TrashCheckPrompt
