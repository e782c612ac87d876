/*
 * Builds one-line, JSON-like text from response information and ad errors; a load error nests its
 * response's text inside its own.
 */
#include "platform/services/AdTypes.hpp"

namespace rf {

std::string ResponseInfo::ToString() const {
    return "{ \"Response ID\": \"" + responseId + "\", \"Mediation Adapter Class Name\": \"" +
           adapterClassName + "\", \"Slot\": \"" + slot + "\" }";
}

std::string AdError::ToString() const {
    return "{ \"Code\": " + std::to_string(code) + ", \"Message\": \"" + message + "\", \"Domain\": \"" +
           domain + "\" }";
}

// Not virtual: called through an AdError reference, the shorter base form without the response
// runs.
std::string LoadAdError::ToString() const {
    return "{ \"Code\": " + std::to_string(code) + ", \"Message\": \"" + message + "\", \"Domain\": \"" +
           domain + "\", \"Response Info\": " + responseInfo.ToString() + " }";
}

} // namespace rf
