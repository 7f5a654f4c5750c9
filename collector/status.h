#pragma once
// The states of a row of the generation's status list (ESCREVE_ESTATUS), each with the picture and
// the legend text the window shows and the text the command line prints.

#include "collector/messages.h"

namespace siops {

enum class StatusState {
    Generated = 1,     // the pass wrote its records: the row gets its count, date and errors
    Filling = 2,       // a new row: the pass is running
    NothingFound = 3,  // the pass found nothing: the last row's picture only
    BadData = 4,       // the legend's "Dados incorretos no arquivo"; no run sets it
};

constexpr const char* statusStateText(StatusState state) {
    switch (state) {
        case StatusState::Generated:
            return msg::kStatusGenerated;
        case StatusState::Filling:
            return msg::kStatusFilling;
        case StatusState::NothingFound:
            return msg::kStatusNothingFound;
        case StatusState::BadData:
            return msg::kStatusBadData;
    }
    return msg::kStatusBadData;
}

}  // namespace siops
