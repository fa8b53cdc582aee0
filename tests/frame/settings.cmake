zorvik_add_test(test_settings SOURCES tst_settings.cpp LIBS zorvik_settings)
