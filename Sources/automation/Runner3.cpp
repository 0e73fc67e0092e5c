#include "automation/Runner3.h"

#include "scripts/ScoreScript.h"

namespace quillmar::automation {

void Runner3::main(const std::vector<std::string>&) {
    // The runner arrives with its own issue; until then "studio" refuses in the runner's own language.
    throw scripts::ScoreError("工程运行器尚未在此版本中提供");
}

}  // namespace quillmar::automation
