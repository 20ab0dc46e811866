# The framework's contract (tests/forms/forms_contract_test.cpp) on the
# Windows API under Wine; the Linux suite runs the same cases on Qt.
barras_windows_test(FormsContract ${here}/contract-test)
set_tests_properties(Windows.FormsContract PROPERTIES ENVIRONMENT "${environment}" LABELS windows TIMEOUT 600)
