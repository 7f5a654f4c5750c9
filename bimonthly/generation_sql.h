#pragma once
// The SQL texts of a generation run, each one line: the runs of blanks are part of them. The
// per-entity texts group by EMPRESA so that the entity filter can pick one entity out; the
// consolidated texts return EMPRESA as 0 and sum over all entities.
//
// Which rows of the accounting the files carry, and how each value is summed, is written once, in the
// pieces below and in shell/accounting_sql.h; the texts are made of them, and so are the conferência's
// account queries (conference_sql.h), which must take exactly the rows and sums that the run takes.
// The pieces are macros so that the texts stay compile-time constants.

#include "shell/accounting_sql.h"

// The revenue of the period by account (A) with its account (R), and the accounts a file takes: with
// a budget or a movement in the bimester; for the following year, with a budget.
#define SIOPS_SQL_REVENUE_FROM \
    "FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A  INNER JOIN RECDIS R ON R.FICHA = A.FICHA"
#define SIOPS_SQL_REVENUE_MOVED "HAVING (SUM(A.ORCADA_INICIAL) <> 0 or (SUM(A.MES) <> 0))"
#define SIOPS_SQL_REVENUE_BUDGETED "HAVING (SUM(A.ORCADA_INICIAL) <> 0)"
// The expense of the period by record (A) with its record (D), and its category (C).
#define SIOPS_SQL_EXPENSE_FROM \
    "from DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A INNER JOIN DESDIS AS D ON D.FICHA=A.FICHA"
#define SIOPS_SQL_CATEGORY "TABCATEC AS C ON C.CATEC = A.CATEC"
// The values.
#define SIOPS_SQL_INITIAL "SUM(A.ORCADA_INICIAL)"
#define SIOPS_SQL_UPDATED "SUM(A.ORCADA_ATUAL)"
#define SIOPS_SQL_REALIZED "SUM(A.ATUAL)"
#define SIOPS_SQL_DEDUCTED "SUM(D.VALOR*-1)"
#define SIOPS_SQL_APPROPRIATION "SUM(A.DOTAC)"
#define SIOPS_SQL_UPDATED_APPROPRIATION "(SUM(A.DOTAC)+SUM(A.ALTDO))"
#define SIOPS_SQL_UPDATED_APPROPRIATION_BY_SUBFUNCTION "SUM((A.DOTAC)+(A.ALTDO))"
#define SIOPS_SQL_COMMITTED "SUM(A.EMPATUAL)"
#define SIOPS_SQL_LIQUIDATED "SUM(A.LIQATUAL)"
#define SIOPS_SQL_PAID "SUM(A.PAGOATUAL)"

// The revenue columns of the bimester: per entity (the deductions of the code's accounts of the same
// entity) or consolidated.
// clang-format off
#define SIOPS_SQL_REVENUE_DEDUCTIONS(kind, entity)                                               \
    "(SELECT      " SIOPS_SQL_DEDUCTED "    FROM RECORC_DEDUCOES D"                              \
    "    INNER JOIN RECDIS F ON F.FICHA  = D.FICHA    WHERE        " SIOPS_SQL_BUDGET("F")        \
    "    AND " kind "    AND (F.CONTA_SIOPS_2016 = R.CONTA_SIOPS_2016)" entity ")"
#define SIOPS_SQL_REVENUE_BIMESTER(empresa, entity, groupBy)                                     \
    "SELECT    " empresa ",    R.CONTA_SIOPS_2016 AS CODRE,"                                     \
    "    " SIOPS_SQL_INITIAL " AS \"ORCADA_INICIAL\","                                           \
    "    " SIOPS_SQL_UPDATED " AS \"ORCADA_ATUAL\","                                             \
    "    " SIOPS_SQL_REALIZED " AS \"REALIZADO\","                                               \
    "    " SIOPS_SQL_REVENUE_DEDUCTIONS(SIOPS_SQL_DEDUCTION, entity) " AS \"DEDUCOES\","         \
    "    " SIOPS_SQL_REVENUE_DEDUCTIONS(SIOPS_SQL_FUNDEB, entity) " AS \"FUNDEB\""               \
    "   " SIOPS_SQL_REVENUE_FROM                                                                 \
    "  WHERE      " SIOPS_SQL_BUDGET("R") " AND " SIOPS_SQL_NOT_9510("R")                        \
    " GROUP BY " groupBy " " SIOPS_SQL_REVENUE_MOVED " ORDER BY 2"
#define SIOPS_SQL_REVENUE_FOLLOWING(empresa, groupBy, deductionsEmpresa)                         \
    "SELECT    " empresa ",    R.CONTA_SIOPS_2016 AS CODRE,"                                     \
    "    " SIOPS_SQL_INITIAL " AS ORCADA_INICIAL_ATUAL  " SIOPS_SQL_REVENUE_FROM                 \
    "  WHERE      " SIOPS_SQL_BUDGET("R") "  AND " SIOPS_SQL_NOT_9510("R")                       \
    " GROUP BY " groupBy " " SIOPS_SQL_REVENUE_BUDGETED                                          \
    " UNION SELECT    " deductionsEmpresa ",    A.CONTA_SIOPS,"                                  \
    "    (SUM(A.VALOR)*-1) AS ORCADA_INICIAL_ATUAL FROM RECORC_DEDUCOES A GROUP BY A.CONTA_SIOPS"
#define SIOPS_SQL_EXPENSE(empresa, columns, filter)                                              \
    "SELECT   " empresa ",   C.CONTA_SIOPS_2016 AS " columns                                     \
    " " SIOPS_SQL_EXPENSE_FROM " INNER JOIN " SIOPS_SQL_CATEGORY                                 \
    " WHERE     " filter " AND " SIOPS_SQL_HEALTH("D") " GROUP BY 1,2"
#define SIOPS_SQL_EXPENSE_BIMESTER_COLUMNS                                                       \
    "\"CATEC\","                                                                                 \
    "   " SIOPS_SQL_APPROPRIATION " AS \"PREV_INICIAL\","                                        \
    "   " SIOPS_SQL_UPDATED_APPROPRIATION " AS \"PREV_ATUAL\","                                  \
    "   " SIOPS_SQL_COMMITTED " AS \"EMPENHADO\","                                               \
    "   " SIOPS_SQL_LIQUIDATED " AS \"LIQUIDADO\","                                              \
    "   " SIOPS_SQL_PAID " AS \"PAGO\""
#define SIOPS_SQL_EXPENSE_FOLLOWING_COLUMNS "CATEC,   " SIOPS_SQL_APPROPRIATION " AS DOTACAO"
#define SIOPS_SQL_SUBFUNCTION(empresa, columns, filter)                                          \
    "SELECT   " empresa ",   D.SUBFUNCAO,   " columns " " SIOPS_SQL_EXPENSE_FROM                 \
    " WHERE     " filter " AND " SIOPS_SQL_HEALTH("D") " GROUP BY 1,2"
#define SIOPS_SQL_SUBFUNCTION_BIMESTER_COLUMNS                                                   \
    SIOPS_SQL_UPDATED_APPROPRIATION_BY_SUBFUNCTION " AS PREV_ATUAL,"                             \
    "   " SIOPS_SQL_COMMITTED " AS EMPENHADO,"                                                   \
    "   " SIOPS_SQL_LIQUIDATED " AS LIQUIDADO,"                                                  \
    "   " SIOPS_SQL_PAID " AS PAGO"
// clang-format on

namespace siops::sql {

// Revenue pre-check: the text is these pieces with the four-digit year between them.
inline constexpr const char* kRevenuePreCheckHead =
    "SELECT   COUNT(R.CONTA_SIOPS_2016) AS TOT  FROM RECEITA_NIVEL('01.01.";
inline constexpr const char* kRevenuePreCheckMiddle = "','31.12.";
// clang-format off
inline constexpr const char* kRevenuePreCheckTail =
    "') A  INNER JOIN RECDIS R ON R.FICHA = A.FICHA  WHERE      " SIOPS_SQL_BUDGET("R")
    "  AND (A.MES <> 0)  AND (NOT R.CONTA_SIOPS_2016 IS NULL)";
inline constexpr const char* kExpensePreCheck =
    "SELECT   COUNT(T.CONTA_SIOPS_2016) AS TOT FROM TABCATEC AS T WHERE     (      (EXISTS (SELECT Z.CATEC FROM DESDIS Z WHERE"
    "                                               (Z.CATEC = T.CATEC)"
    "                                           AND " SIOPS_SQL_NOT_EXTRA("Z")
    "                                           AND " SIOPS_SQL_HEALTH("Z") "))"
    "      or      (EXISTS (SELECT Z.CATEC FROM DESPES Z"
    "                              INNER JOIN DESDIS D ON D.FICHA = Z.FICHA"
    "                                            WHERE"
    "                                               (Z.CATEC = T.CATEC)"
    "                                           AND " SIOPS_SQL_NOT_EXTRA("D")
    "                                           AND " SIOPS_SQL_HEALTH("D") "))"
    "      ) AND (NOT T.CONTA_SIOPS_2016 IS NULL)";
// clang-format on

inline constexpr const char* kRevenueBimesterPerEntity = SIOPS_SQL_REVENUE_BIMESTER(
    "R.EMPRESA", "    AND (F.EMPRESA = R.EMPRESA)", "R.EMPRESA, R.CONTA_SIOPS_2016");
inline constexpr const char* kRevenueBimesterConsolidated =
    SIOPS_SQL_REVENUE_BIMESTER("CAST('0' AS INTEGER) AS EMPRESA", "", "R.CONTA_SIOPS_2016");
inline constexpr const char* kRevenueFollowingPerEntity = SIOPS_SQL_REVENUE_FOLLOWING(
    "R.EMPRESA", "R.EMPRESA, R.CONTA_SIOPS_2016",
    "(SELECT FIRST 1 X.EMPRESA FROM RECORC_DEDUCOES Z                              INNER JOIN RECDIS X ON "
    "X.FICHA = Z.FICHA                              WHERE Z.CONTA_SIOPS = A.CONTA_SIOPS) AS EMPRESANOME");
inline constexpr const char* kRevenueFollowingConsolidated = SIOPS_SQL_REVENUE_FOLLOWING(
    "CAST('0' AS INTEGER) AS EMPRESA", "R.CONTA_SIOPS_2016", "CAST('0' AS INTEGER) AS EMPRESA");
inline constexpr const char* kExpenseBimesterPerEntity =
    SIOPS_SQL_EXPENSE("D.EMPRESA", SIOPS_SQL_EXPENSE_BIMESTER_COLUMNS, SIOPS_SQL_BUDGET("D"));
inline constexpr const char* kExpenseBimesterConsolidated = SIOPS_SQL_EXPENSE(
    "CAST('0' AS INTEGER) AS \"EMPRESA\"", SIOPS_SQL_EXPENSE_BIMESTER_COLUMNS, SIOPS_SQL_BUDGET("D"));
inline constexpr const char* kExpenseFollowingPerEntity =
    SIOPS_SQL_EXPENSE("D.EMPRESA", SIOPS_SQL_EXPENSE_FOLLOWING_COLUMNS, SIOPS_SQL_NOT_EXTRA("D"));
inline constexpr const char* kExpenseFollowingConsolidated = SIOPS_SQL_EXPENSE(
    "CAST('0' AS INTEGER) AS EMPRESA", SIOPS_SQL_EXPENSE_FOLLOWING_COLUMNS, SIOPS_SQL_NOT_EXTRA("D"));
inline constexpr const char* kSubFunctionBimesterPerEntity =
    SIOPS_SQL_SUBFUNCTION("D.EMPRESA", SIOPS_SQL_SUBFUNCTION_BIMESTER_COLUMNS, SIOPS_SQL_BUDGET("D"));
inline constexpr const char* kSubFunctionBimesterConsolidated = SIOPS_SQL_SUBFUNCTION(
    "CAST('0' AS INTEGER) AS EMPRESA", SIOPS_SQL_SUBFUNCTION_BIMESTER_COLUMNS, SIOPS_SQL_BUDGET("D"));
inline constexpr const char* kSubFunctionFollowingPerEntity =
    SIOPS_SQL_SUBFUNCTION("D.EMPRESA", SIOPS_SQL_APPROPRIATION " AS DOTACAO", SIOPS_SQL_NOT_EXTRA("D"));
inline constexpr const char* kSubFunctionFollowingConsolidated = SIOPS_SQL_SUBFUNCTION(
    "CAST('0' AS INTEGER) AS EMPRESA", SIOPS_SQL_APPROPRIATION " AS DOTACAO", SIOPS_SQL_NOT_EXTRA("D"));

}  // namespace siops::sql
