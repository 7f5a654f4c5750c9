#pragma once
// The conferência's own queries: the accounts behind its findings. Read-only, on the objects the
// accounting database is known to offer; the dates are bound, nothing is pasted. Each has a form
// without the description for databases whose RECTAB or TABCATEC.NOME is missing. Their rows and sums
// are the run's, made of the run's own pieces (generation_sql.h), one row per account instead of per
// code.

#include "bimonthly/generation_sql.h"

namespace siops::sql {

// Revenue accounts with the amounts of the generation's revenue query, one row per account (the
// same accounts: budget accounts outside the 9510 group with a budget or a movement).
inline constexpr const char* kConferenceRevenueAccountsHead =
    "SELECT R.EMPRESA, R.FICHA, R.CODRE, R.CONTA_SIOPS_2016 AS CODIGO, ";
inline constexpr const char* kConferenceRevenueName =
    "(SELECT FIRST 1 T.NOMRE FROM RECTAB T WHERE T.CODRE = R.CODRE) AS NOMRE, ";
inline constexpr const char* kConferenceNoName = "CAST(NULL AS VARCHAR(1)) AS NOMRE, ";
// clang-format off
inline constexpr const char* kConferenceRevenueBimester =
    SIOPS_SQL_INITIAL " AS ORCADA_INICIAL, "
    SIOPS_SQL_UPDATED " AS ORCADA_ATUAL, "
    SIOPS_SQL_REALIZED " AS REALIZADO, "
    "(SELECT " SIOPS_SQL_DEDUCTED " FROM RECORC_DEDUCOES D WHERE D.FICHA = R.FICHA AND " SIOPS_SQL_DEDUCTION ") AS DEDUCOES, "
    "(SELECT " SIOPS_SQL_DEDUCTED " FROM RECORC_DEDUCOES D WHERE D.FICHA = R.FICHA AND " SIOPS_SQL_FUNDEB ") AS FUNDEB "
    SIOPS_SQL_REVENUE_FROM " WHERE " SIOPS_SQL_BUDGET("R") " AND " SIOPS_SQL_NOT_9510("R")
    " GROUP BY R.EMPRESA, R.FICHA, R.CODRE, R.CONTA_SIOPS_2016 " SIOPS_SQL_REVENUE_MOVED;
inline constexpr const char* kConferenceRevenueFollowing =
    SIOPS_SQL_INITIAL " AS ORCADA_INICIAL_ATUAL "
    SIOPS_SQL_REVENUE_FROM " WHERE " SIOPS_SQL_BUDGET("R") " AND " SIOPS_SQL_NOT_9510("R")
    " GROUP BY R.EMPRESA, R.FICHA, R.CODRE, R.CONTA_SIOPS_2016 " SIOPS_SQL_REVENUE_BUDGETED;
// clang-format on

// Health expense by entity, sub-function and category of the record, with the category's row of
// TABCATEC when there is one (KNOWN is NULL when there is none). PREV_ATUAL_SUB is the updated
// appropriation as the sub-function query sums it; the sub-function rows are these lines grouped.
inline constexpr const char* kConferenceExpenseLinesHead =
    "SELECT D.EMPRESA, D.SUBFUNCAO, A.CATEC, C.CATEC AS KNOWN, C.CONTA_SIOPS_2016 AS CODIGO, ";
inline constexpr const char* kConferenceExpenseName = "C.NOME AS NOME, ";
inline constexpr const char* kConferenceExpenseNoName = "CAST(NULL AS VARCHAR(1)) AS NOME, ";
// clang-format off
inline constexpr const char* kConferenceExpenseBimester =
    SIOPS_SQL_APPROPRIATION " AS PREV_INICIAL, "
    SIOPS_SQL_UPDATED_APPROPRIATION " AS PREV_ATUAL, "
    SIOPS_SQL_COMMITTED " AS EMPENHADO, "
    SIOPS_SQL_LIQUIDATED " AS LIQUIDADO, "
    SIOPS_SQL_PAID " AS PAGO, "
    SIOPS_SQL_UPDATED_APPROPRIATION_BY_SUBFUNCTION " AS PREV_ATUAL_SUB "
    SIOPS_SQL_EXPENSE_FROM " LEFT JOIN " SIOPS_SQL_CATEGORY
    " WHERE " SIOPS_SQL_BUDGET("D") " AND " SIOPS_SQL_HEALTH("D") " GROUP BY 1, 2, 3, 4, 5, 6";
inline constexpr const char* kConferenceExpenseFollowing =
    SIOPS_SQL_APPROPRIATION " AS DOTACAO "
    SIOPS_SQL_EXPENSE_FROM " LEFT JOIN " SIOPS_SQL_CATEGORY
    " WHERE " SIOPS_SQL_NOT_EXTRA("D") " AND " SIOPS_SQL_HEALTH("D") " GROUP BY 1, 2, 3, 4, 5, 6";
// clang-format on

}  // namespace siops::sql
