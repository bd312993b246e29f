/*
 * Wraps the error number in a std::error_code and leaves the wording to the table platform's
 * system_reason.
 */
#include "platform/sheet/faults.h"

#include <system_error>

#include "platform/table/faults.h"

namespace platform::sheet::fault {

std::string system_reason(int error_number) {
    return platform::table::fault::system_reason(
        std::error_code(error_number, std::system_category()));
}

}  // namespace platform::sheet::fault
