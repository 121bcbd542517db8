#include "sigmet_records.hpp"

#include <cstdint>
#include <cstring>

#include "backends/sigmet/ingest_header.hpp"
#include "backends/sigmet/product_header.hpp"
#include "backends/sigmet/record_words.hpp"
#include "backends/sigmet/task_configuration.hpp"

namespace vorlan::fuzz {

std::size_t sweeps_in_records(std::span<const std::byte> file) {
    auto layout = sigmet::read_file_layout(file);
    if (!layout) return 0;
    auto task = sigmet::read_task_configuration(file, layout->ingest_base + sigmet::TASK_CONFIGURATION_OFFSET);
    if (!task) return 0;
    std::size_t sweeps = 0;
    for (std::uint64_t record = layout->raw_data_start;
         sweeps < task->sweep_count && record + sigmet::RECORD_HEADER_BYTES <= file.size();
         record += sigmet::RECORD_BYTES) {
        std::int16_t number;
        std::memcpy(&number, file.data() + record + sigmet::RECORD_SWEEP_NUMBER, sizeof number);
        if (number == static_cast<std::int32_t>(sweeps) + 1)
            ++sweeps;
        else if (number != 0 && number != static_cast<std::int32_t>(sweeps))
            break;
    }
    return sweeps;
}

}  // namespace vorlan::fuzz
