# The files of each library, named one by one (paths from the source root). A new source or header
# is added here: a header that is not listed is not reachable from any other file (cmake/layers.cmake).
# The fuzz programs (fuzz/CMakeLists.txt) compile the core's sources from these lists too.

set(SIOPS_SHELL_FILES
  shell/accounting_sql.h
  shell/action_guard.cpp shell/action_guard.h
  shell/config.cpp shell/config.h shell/config_messages.h
  shell/data_module.cpp shell/data_module.h
  shell/data_packet.cpp shell/data_packet.h
  shell/encoding.cpp shell/encoding.h
  shell/environment_settings.cpp shell/environment_settings.h
  shell/error_translation.cpp shell/error_translation.h
  shell/errors.h
  shell/file_messages.h
  shell/firebird.cpp shell/firebird.h
  shell/firebird_environment.cpp shell/firebird_environment.h
  shell/ini_file.cpp shell/ini_file.h
  shell/installation.cpp shell/installation.h
  shell/login_settings.cpp shell/login_settings.h
  shell/mem_table.cpp shell/mem_table.h
  shell/messages.h
  shell/safe_file.cpp shell/safe_file.h
  shell/stop_signals.cpp shell/stop_signals.h
  shell/system_error_text.cpp shell/system_error_text.h
  shell/user_interface.h)

set(SIOPS_RELATIONSHIP_FILES
  relationship/carry_over.cpp relationship/carry_over.h
  relationship/code_picker.cpp relationship/code_picker.h
  relationship/code_table.cpp relationship/code_table.h
  relationship/edit_history.cpp relationship/edit_history.h
  relationship/messages.h
  relationship/relationship_model.cpp relationship/relationship_model.h
  relationship/relationship_rules.cpp relationship/relationship_rules.h
  relationship/relationship_sql.h)

set(SIOPS_COLLECTOR_FILES
  collector/collector_file.cpp collector/collector_file.h
  collector/formatting.cpp collector/formatting.h
  collector/messages.h
  collector/staging.cpp collector/staging.h
  collector/status.h)

set(SIOPS_BIMONTHLY_FILES
  bimonthly/conference.cpp bimonthly/conference.h
  bimonthly/conference_format.cpp bimonthly/conference_format.h
  bimonthly/conference_sql.h
  bimonthly/generation_run.cpp bimonthly/generation_run.h
  bimonthly/generation_sql.h
  bimonthly/messages.h
  bimonthly/report.cpp bimonthly/report.h
  bimonthly/run_queries.cpp bimonthly/run_queries.h
  bimonthly/walk.cpp bimonthly/walk.h)

# The history of generations: SHA-256 and the manifests' JSON come from Qt Core.
set(SIOPS_HISTORY_FILES
  bimonthly/history/history_diff.cpp bimonthly/history/history_diff.h
  bimonthly/history/history_format.cpp bimonthly/history/history_format.h
  bimonthly/history/messages.h
  bimonthly/history/run_history.cpp bimonthly/history/run_history.h)

set(SIOPS_FIXTURES_FILES
  fixtures/demo_database.cpp fixtures/demo_database.h
  fixtures/demo_installation.cpp fixtures/demo_installation.h
  fixtures/demo_municipality.cpp fixtures/demo_municipality.h
  fixtures/messages.h)

set(SIOPS_REPORT_OUTPUT_FILES
  bimonthly/report_files/report_files.cpp bimonthly/report_files/report_output.h
  bimonthly/report_files/report_painter.cpp bimonthly/report_files/report_painter.h)

# Texts both programs show (their usage and start-up messages).
set(SIOPS_APP_TEXTS_FILES
  app/messages.h)

set(SIOPS_CLI_FILES
  app/cli/arguments.cpp app/cli/arguments.h
  app/cli/cli.cpp app/cli/cli.h
  app/cli/cmd_caminho.cpp
  app/cli/cmd_conferir.cpp
  app/cli/cmd_demo.cpp
  app/cli/cmd_gerar.cpp
  app/cli/cmd_historico.cpp
  app/cli/cmd_relacionamento.cpp
  app/cli/messages.h
  app/cli/terminal_ui.cpp app/cli/terminal_ui.h)

set(SIOPS_SHELL_UI_FILES
  shell/ui/accelerator.h
  shell/ui/accessible_names.cpp shell/ui/accessible_names.h
  shell/ui/dialog_service.cpp shell/ui/dialog_service.h
  shell/ui/entity_search.cpp shell/ui/entity_search.h
  shell/ui/focus_highlight.cpp shell/ui/focus_highlight.h
  shell/ui/help_window.cpp shell/ui/help_window.h
  shell/ui/main_window.cpp shell/ui/main_window.h
  shell/ui/messages.h
  shell/ui/pictures.cpp shell/ui/pictures.h
  shell/ui/screen_fit.cpp shell/ui/screen_fit.h
  shell/ui/translations.cpp shell/ui/translations.h
  shell/ui/wait_window.cpp shell/ui/wait_window.h
  resources/siops.qrc)

set(SIOPS_RELATIONSHIP_UI_FILES
  relationship/ui/carry_over_window.cpp relationship/ui/carry_over_window.h
  relationship/ui/code_picker_window.cpp relationship/ui/code_picker_window.h
  relationship/ui/relationship_editor.cpp relationship/ui/relationship_editor.h
  relationship/ui/relationship_grids.cpp relationship/ui/relationship_grids.h)

set(SIOPS_COLLECTOR_UI_FILES
  collector/ui/messages.h
  collector/ui/status_list.cpp collector/ui/status_list.h)

set(SIOPS_BIMONTHLY_UI_FILES
  bimonthly/ui/conference_window.cpp bimonthly/ui/conference_window.h
  bimonthly/ui/file_saved.h
  bimonthly/ui/generation_window.cpp bimonthly/ui/generation_window.h
  bimonthly/ui/history_window.cpp bimonthly/ui/history_window.h
  bimonthly/ui/messages.h
  bimonthly/ui/report_pdf_view.cpp bimonthly/ui/report_pdf_view.h
  bimonthly/ui/report_preview.cpp bimonthly/ui/report_preview.h)

set(SIOPS_APP_UI_FILES
  app/ui/first_run_window.cpp app/ui/first_run_window.h
  app/ui/installation_start.cpp app/ui/installation_start.h
  app/ui/messages.h
  app/ui/wiring.cpp app/ui/wiring.h)
