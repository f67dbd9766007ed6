// The page side of the lasting settings (web_settings.cpp; linked with --js-library): the
// settings folder lives on IDBFS, emscripten's file system kept in the browser's IndexedDB. Both
// directions are asynchronous: the engine asks here and polls for the outcome, so no callback of
// the browser runs engine code.
//
// `window.trellineSettings` says how it goes, for the person's page and the browser tests:
// { state: 'loading' | 'ready' | 'failed', error, folder, stored }, `stored` counting the times the
// folder was written to IndexedDB.

mergeInto(LibraryManager.library, {
  $TrellineSettings: {
    writing: false,
    again: false,

    page: function () {
      if (!window.trellineSettings)
        window.trellineSettings = { state: 'loading', error: '', folder: '', stored: 0 };
      return window.trellineSettings;
    },

    // One write to IndexedDB at a time; a save made meanwhile asks for one more after it.
    store: function () {
      const page = TrellineSettings.page();
      if (TrellineSettings.writing) {
        TrellineSettings.again = true;
        return;
      }
      TrellineSettings.writing = true;
      FS.syncfs(false, function (error) {
        TrellineSettings.writing = false;
        if (error) {
          page.error = String(error);
          console.warn('the settings could not be stored in the browser: ' + page.error);
        } else {
          page.stored += 1;
        }
        if (TrellineSettings.again) {
          TrellineSettings.again = false;
          TrellineSettings.store();
        }
      });
    },
  },

  trelline_settings_open__deps: ['$TrellineSettings', '$FS', '$IDBFS'],
  trelline_settings_open: function (folder) {
    const page = TrellineSettings.page();
    page.folder = UTF8ToString(folder);
    try {
      FS.mkdirTree(page.folder);
      FS.mount(IDBFS, {}, page.folder);
    } catch (error) {
      page.state = 'failed';
      page.error = String(error);
      return;
    }
    FS.syncfs(true, function (error) {
      if (error) page.error = String(error);
      page.state = error ? 'failed' : 'ready';
    });
  },

  trelline_settings_state__deps: ['$TrellineSettings'],
  trelline_settings_state: function () {
    const state = TrellineSettings.page().state;
    return state === 'ready' ? 1 : state === 'failed' ? -1 : 0;
  },

  trelline_settings_error__deps: ['$TrellineSettings'],
  trelline_settings_error: function (buffer, size) {
    stringToUTF8(TrellineSettings.page().error, buffer, size);
  },

  trelline_settings_store__deps: ['$TrellineSettings'],
  trelline_settings_store: function () {
    TrellineSettings.store();
  },
});
